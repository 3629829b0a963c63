/*
 * Turns a list of attempts into two CSV files and one HTML page. WriteReport is the way in: it has
 * Summarise fold the attempts into one record per layout and profile, and the summary CSV, the
 * table and the plots all read those records, while the attempts CSV reads the raw list. Each
 * output is built as a string in memory before WriteFile puts it on disk. The order of the
 * attempts handed in matters, since it decides the order of the profiles and with it their
 * colours.
 */
#include "tools/difficulty/report.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace difficulty {
namespace {

// Each bin covers 2.5 % of a road. With 20 units per cell the strip is 800 units wide.
constexpr int kHeatBins = 40;
// Taken by the profile's position modulo 4, so a fifth profile would share the colour of the
// first. The modulus in ClearRatePlot has to follow the length of this array.
const char* const kProfileColours[] = {"#2a9d8f", "#e9c46a", "#e76f51", "#6d597a"};

// Rounds to a fixed number of decimals: 0.5 with 3 decimals gives "0.500". A text longer than the
// buffer is cut off by snprintf, not written past its end.
std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Fields are written without quotes, so a comma inside an actor's name would shift the columns
// after it; it becomes a semicolon.
std::string CsvField(std::string text) {
    std::replace(text.begin(), text.end(), ',', ';');
    return text;
}

// The set drops repeats and sorts, and this rising order is what the plots and DifficultyFalls
// take as the play order.
std::vector<int> Layouts(const std::vector<Summary>& summaries) {
    std::set<int> layouts;
    for (const Summary& s : summaries) layouts.insert(s.layout);
    return {layouts.begin(), layouts.end()};
}

// Keeps the order of first appearance instead of sorting, so a profile's index, and so its colour
// and line width, follows the summaries.
std::vector<std::string> Profiles(const std::vector<Summary>& summaries) {
    std::vector<std::string> profiles;
    for (const Summary& s : summaries)
        if (std::find(profiles.begin(), profiles.end(), s.profile) == profiles.end())
            profiles.push_back(s.profile);
    return profiles;
}

// The pointer leads into `summaries` and holds only while that vector is unchanged. A pair that
// was not played gives null, which callers must check.
const Summary* Find(const std::vector<Summary>& summaries, int layout, const std::string& profile) {
    for (const Summary& s : summaries)
        if (s.layout == layout && s.profile == profile) return &s;
    return nullptr;
}

// The map runs in name order and only a higher count replaces the current one, so a tie goes to
// the name that sorts first. Without deaths the result is "-".
std::string MostCommonActor(const Summary& s) {
    std::string actor = "-";
    int most = 0;
    for (const auto& [name, count] : s.deathActors)
        if (count > most) {
            most = count;
            actor = name + " (" + std::to_string(count) + ")";
        }
    return actor;
}

bool WriteFile(const std::filesystem::path& file, const std::string& text, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Writes are buffered, so a full disk may show only at the flush. A file that could not be
    // opened fails here as well, because the stream is already in a failed state.
    if (out.flush()) return true;
    error = file.string() + ": cannot be written";
    return false;
}

std::string SummaryCsv(const std::vector<Summary>& summaries) {
    std::ostringstream csv;
    csv << "layout,profile,attempts,clears,clear_rate,followers_level1,followers_level2,"
           "gold_taken,gold_available,deaths,most_deaths_by\n";
    // If no attempt reached the end of a level, its mean appears here as 0.00, whereas
    // SummaryTable prints "-" for it. Deaths are counted by `deathShares`, which gets one entry
    // per death.
    for (const Summary& s : summaries) {
        csv << s.layout << "," << s.profile << "," << s.attempts << "," << s.clears << ","
            << Fixed(s.ClearRate(), 3) << "," << Fixed(s.followersLevel1, 2) << ","
            << Fixed(s.followersLevel2, 2) << "," << s.goldTaken << "," << s.goldAvailable << ","
            << s.deathShares.size() << "," << CsvField(MostCommonActor(s)) << "\n";
    }
    return csv.str();
}

std::string AttemptsCsv(const std::vector<AttemptResult>& attempts) {
    std::ostringstream csv;
    csv << "layout,profile,run,cleared,followers_level1,followers_level2,gold_taken,"
           "gold_available,death_z,death_share,death_by,frames\n";
    for (const AttemptResult& a : attempts) {
        csv << a.spec.layout << "," << a.spec.profile.name << "," << a.spec.run << ","
            << (a.cleared ? 1 : 0) << "," << a.followersLevel1 << "," << a.followersLevel2 << ","
            << a.goldTaken << "," << a.goldAvailable << ",";
        // Without a death the three death columns stay empty but their commas are still written:
        // 12 gold available and 900 frames give "12,,,,900".
        if (a.death) {
            // The share is the distance from the start over the road's length: a death at 60 on a
            // road that starts at 10 and is 200 long gives 0.250. It is not clamped here, unlike
            // in Summarise, so values outside 0 to 1 remain visible.
            csv << Fixed(a.death->roadZ, 1) << ","
                << Fixed((a.death->roadZ - a.startZ) / std::max(1.0f, a.roadLength), 3) << ","
                << CsvField(a.death->actor);
        } else {
            csv << ",,";
        }
        csv << "," << a.frames << "\n";
    }
    return csv.str();
}

// Lines of clear rate (0 to 100 %) over the layouts, one per profile.
std::string ClearRatePlot(const std::vector<Summary>& summaries) {
    const std::vector<int> layouts = Layouts(summaries);
    const std::vector<std::string> profiles = Profiles(summaries);
    // The margins leave a plot area of 830 by 200 units; the 40 below it hold the layout numbers
    // and the legend.
    const int w = 900, h = 260, left = 50, top = 20, plotW = w - left - 20, plotH = h - top - 40;
    // The first layout sits on the left edge and the last on the right, so 28 layouts are 830 /
    // 27, about 30.7 units, apart. A single layout goes to the middle, which also avoids dividing
    // by zero.
    const auto x = [&](size_t i) {
        return left + (layouts.size() < 2 ? plotW / 2.0 : plotW * i / (layouts.size() - 1.0));
    };
    // SVG counts y downwards, so the rate is turned over: 1 lands at 20, 0.75 at 70 and 0 at 220.
    const auto y = [&](double rate) { return top + plotH * (1 - rate); };
    std::ostringstream svg;
    svg << "<svg viewBox='0 0 " << w << " " << h << "' width='" << w << "' height='" << h
        << "' role='img' aria-label='clear rate per layout and profile'>";
    for (int percent = 0; percent <= 100; percent += 25) {
        svg << "<line x1='" << left << "' x2='" << left + plotW << "' y1='" << y(percent / 100.0)
            << "' y2='" << y(percent / 100.0) << "' stroke='#ddd'/><text x='" << left - 6 << "' y='"
            << y(percent / 100.0) + 4 << "' text-anchor='end'>" << percent << "%</text>";
    }
    for (size_t i = 0; i < layouts.size(); ++i)
        svg << "<text x='" << x(i) << "' y='" << top + plotH + 16 << "' text-anchor='middle'>"
            << layouts[i] << "</text>";
    for (size_t p = 0; p < profiles.size(); ++p) {
        const char* colour = kProfileColours[p % 4];
        // Wider lines under narrower ones, so profiles that agree all show.
        svg << "<polyline fill='none' stroke='" << colour << "' stroke-width='"
            << 2 * (profiles.size() - p) << "' points='";
        // A layout the profile did not play adds no point, and the line then joins its neighbours
        // directly.
        for (size_t i = 0; i < layouts.size(); ++i)
            if (const Summary* s = Find(summaries, layouts[i], profiles[p]))
                svg << Fixed(x(i), 1) << "," << Fixed(y(s->ClearRate()), 1) << " ";
        svg << "'/>";
        svg << "<rect x='" << left + 10 + 110 * p << "' y='" << h - 14
            << "' width='12' height='12' fill='" << colour << "'/><text x='" << left + 26 + 110 * p
            << "' y='" << h - 4 << "'>" << profiles[p] << "</text>";
    }
    svg << "<text x='" << left + plotW << "' y='" << h - 4 << "' text-anchor='end'>layout</text>";
    svg << "</svg>";
    return svg.str();
}

// The difficulty (share of failed attempts) in the order the layouts are played, with the
// falls marked.
std::string DifficultyPlot(const std::vector<Summary>& summaries) {
    const std::vector<int> layouts = Layouts(summaries);
    const std::vector<int> falls = DifficultyFalls(summaries);
    const int w = 900, h = 220, left = 50, top = 20, plotW = w - left - 20, plotH = h - top - 40;
    // The floor of 1 avoids a division by zero when there are no layouts.
    const double barW = plotW / std::max<size_t>(1, layouts.size());
    std::ostringstream svg;
    svg << "<svg viewBox='0 0 " << w << " " << h << "' width='" << w << "' height='" << h
        << "' role='img' aria-label='difficulty over the layouts in play order'>";
    for (int percent = 0; percent <= 100; percent += 50) {
        const double yy = top + plotH * (1 - percent / 100.0);
        svg << "<line x1='" << left << "' x2='" << left + plotW << "' y1='" << yy << "' y2='" << yy
            << "' stroke='#ddd'/><text x='" << left - 6 << "' y='" << yy + 4
            << "' text-anchor='end'>" << percent << "%</text>";
    }
    for (size_t i = 0; i < layouts.size(); ++i) {
        const double d = Difficulty(summaries, layouts[i]);
        const bool fall = std::find(falls.begin(), falls.end(), layouts[i]) != falls.end();
        // Each bar gives up 2 units on either side as a gap. A difficulty of 0.25 is 40 of the 160
        // units high, so its top is at y = 20 + 160 - 40 = 140.
        const double bx = left + barW * i + 2, bh = plotH * d;
        svg << "<rect x='" << Fixed(bx, 1) << "' y='" << Fixed(top + plotH - bh, 1) << "' width='"
            << Fixed(barW - 4, 1) << "' height='" << Fixed(bh, 1) << "' fill='"
            << (fall ? "#e76f51" : "#577590") << "'><title>layout " << layouts[i] << ": "
            << Fixed(d * 100, 0) << "% of attempts failed"
            << (fall ? " (easier than the one before)" : "") << "</title></rect><text x='"
            << Fixed(bx + barW / 2 - 2, 1) << "' y='" << top + plotH + 16
            << "' text-anchor='middle'>" << layouts[i] << "</text>";
    }
    svg << "<text x='" << left << "' y='" << h - 4
        << "'>share of attempts failed, all profiles, layouts in play order; orange: easier "
           "than the layout before</text></svg>";
    return svg.str();
}

// One row per layout: where along its road the ant died (all profiles), darker for more.
std::string DeathHeatStrips(const std::vector<Summary>& summaries) {
    const std::vector<int> layouts = Layouts(summaries);
    std::map<int, std::vector<int>> bins;
    // Starts at 1 so that the division by it below also works when nobody died.
    int most = 1;
    for (const Summary& s : summaries) {
        std::vector<int>& row = bins[s.layout];
        // Gives a layout without deaths its full row of zeros, which the drawing loop indexes. For
        // the layout's later profiles the size is already right and the counts stay.
        row.resize(kHeatBins, 0);
        for (float share : s.deathShares) {
            // A share of 0.5 falls into bin 20. A share of exactly 1 would give bin 40, one past
            // the last, so it is clamped to 39.
            const int bin = std::clamp(static_cast<int>(share * kHeatBins), 0, kHeatBins - 1);
            // The maximum is taken over all layouts, so the shades can be compared between rows
            // and not just within one.
            most = std::max(most, ++row[bin]);
        }
    }
    const int rowH = 14, left = 50, cellW = 20;
    const int w = left + cellW * kHeatBins + 20;
    const int h = static_cast<int>(layouts.size()) * rowH + 40;
    std::ostringstream svg;
    svg << "<svg viewBox='0 0 " << w << " " << h << "' width='" << w << "' height='" << h
        << "' role='img' aria-label='deaths along each road'>";
    for (size_t i = 0; i < layouts.size(); ++i) {
        const int yy = static_cast<int>(i) * rowH + 10;
        svg << "<text x='" << left - 6 << "' y='" << yy + rowH - 3 << "' text-anchor='end'>"
            << layouts[i] << "</text>";
        const std::vector<int>& row = bins[layouts[i]];
        for (int b = 0; b < kHeatBins; ++b) {
            const double heat = static_cast<double>(row[b]) / most;
            // Green and blue fall from 245 to 45 as the heat rises while red stays at 245, so an
            // empty cell is pale grey, half the maximum gives 145, and the maximum is a strong
            // red.
            const int shade = static_cast<int>(245 - 200 * heat);
            svg << "<rect x='" << left + b * cellW << "' y='" << yy << "' width='" << cellW - 1
                << "' height='" << rowH - 2 << "' fill='rgb(245," << shade << "," << shade
                << ")'><title>" << row[b] << " deaths</title></rect>";
        }
    }
    svg << "<text x='" << left << "' y='" << h - 8 << "'>start</text><text x='"
        << left + cellW * kHeatBins << "' y='" << h - 8
        << "' text-anchor='end'>end line</text></svg>";
    return svg.str();
}

std::string SummaryTable(const std::vector<Summary>& summaries) {
    std::ostringstream t;
    t << "<table><tr><th>layout</th><th>profile</th><th>clear rate</th><th>followers at the "
         "end of level 1</th><th>of level 2</th><th>gold taken</th><th>deaths</th><th>most "
         "deaths by</th></tr>";
    for (const Summary& s : summaries) {
        t << "<tr><td>" << s.layout << "</td><td>" << s.profile << "</td><td>"
          << Fixed(s.ClearRate() * 100, 0) << "% of " << s.attempts << "</td><td>"
          << (s.reachedLevel1 ? Fixed(s.followersLevel1, 1) : "-") << "</td><td>"
          << (s.reachedLevel2 ? Fixed(s.followersLevel2, 1) : "-") << "</td><td>" << s.goldTaken
          << " of " << s.goldAvailable << "</td><td>" << s.deathShares.size() << "</td><td>"
          << MostCommonActor(s) << "</td></tr>";
    }
    t << "</table>";
    return t.str();
}

std::string Page(const std::vector<Summary>& summaries, const std::string& title) {
    std::ostringstream page;
    page << "<!doctype html><html lang='en'><head><meta charset='utf-8'><title>" << title
         << "</title><style>body{font:14px sans-serif;margin:24px;color:#222}"
            "svg text{font:11px sans-serif;fill:#444}h2{margin-top:28px}"
            "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:2px 8px;"
            "text-align:right}</style></head><body><h1>"
         << title << "</h1>";
    // Uses the same default margin as DifficultyPlot, so the layouts named in this sentence are
    // the ones drawn in orange.
    const std::vector<int> falls = DifficultyFalls(summaries);
    page << "<p>Layouts easier than the one played before them: ";
    if (falls.empty()) page << "none";
    for (size_t i = 0; i < falls.size(); ++i) page << (i ? ", " : "") << falls[i];
    page << ".</p><h2>Clear rate per layout and profile</h2>" << ClearRatePlot(summaries)
         << "<h2>Difficulty over the layouts, in play order</h2>" << DifficultyPlot(summaries)
         << "<h2>Where the deaths happen along each road</h2>" << DeathHeatStrips(summaries)
         << "<h2>Per layout and profile</h2>" << SummaryTable(summaries) << "</body></html>\n";
    return page.str();
}

}  // namespace

// Works in two passes: the first adds up totals per layout and profile, with the follower fields
// holding plain sums, and the second divides those sums into means.
std::vector<Summary> Summarise(const std::vector<AttemptResult>& attempts) {
    std::vector<Summary> summaries;
    for (const AttemptResult& a : attempts) {
        auto it = std::find_if(summaries.begin(), summaries.end(), [&](const Summary& s) {
            return s.layout == a.spec.layout && s.profile == a.spec.profile.name;
        });
        if (it == summaries.end()) {
            Summary fresh;
            fresh.layout = a.spec.layout;
            fresh.profile = a.spec.profile.name;
            summaries.push_back(std::move(fresh));
            // push_back may move the vector's storage, so the old iterator cannot be used and is
            // taken afresh.
            it = summaries.end() - 1;
        }
        Summary& s = *it;
        ++s.attempts;
        if (a.cleared) ++s.clears;
        // A negative count marks an attempt that did not get to the end of that level, and it is
        // left out of the mean: 10, -1 and 20 give 30 / 2 = 15.
        if (a.followersLevel1 >= 0) {
            s.followersLevel1 += a.followersLevel1;
            ++s.reachedLevel1;
        }
        if (a.followersLevel2 >= 0) {
            s.followersLevel2 += a.followersLevel2;
            ++s.reachedLevel2;
        }
        s.goldTaken += a.goldTaken;
        s.goldAvailable += a.goldAvailable;
        if (a.death) {
            // Clamped so that a death before the start counts as 0 and one past the end as 1. The
            // floor of 1 on the length avoids dividing by zero.
            s.deathShares.push_back(
                std::clamp((a.death->roadZ - a.startZ) / std::max(1.0f, a.roadLength), 0.0f, 1.0f));
            ++s.deathActors[a.death->actor];
        }
    }
    for (Summary& s : summaries) {
        if (s.reachedLevel1) s.followersLevel1 /= s.reachedLevel1;
        if (s.reachedLevel2) s.followersLevel2 /= s.reachedLevel2;
    }
    // The sort must be stable: it compares layouts only, and profiles within a layout have to keep
    // the order they were first seen in.
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const Summary& a, const Summary& b) { return a.layout < b.layout; });
    return summaries;
}

// Pools the attempts of all profiles before dividing: 18, 10 and 2 clears out of 20 each give 1 -
// 30 / 60 = 0.5. A layout without attempts counts as 0.
double Difficulty(const std::vector<Summary>& summaries, int layout) {
    int attempts = 0, clears = 0;
    for (const Summary& s : summaries) {
        if (s.layout != layout) continue;
        attempts += s.attempts;
        clears += s.clears;
    }
    return attempts ? 1.0 - static_cast<double>(clears) / attempts : 0;
}

std::vector<int> DifficultyFalls(const std::vector<Summary>& summaries, double margin) {
    const std::vector<int> layouts = Layouts(summaries);
    std::vector<int> falls;
    // Each layout is compared with the one before it in the list, not with its neighbour by
    // number. At a margin of 0.05 a drop from 0.40 to 0.30 is flagged and one from 0.40 to 0.36 is
    // not, so a slow decline in small steps goes unmarked.
    for (size_t i = 1; i < layouts.size(); ++i)
        if (Difficulty(summaries, layouts[i]) < Difficulty(summaries, layouts[i - 1]) - margin)
            falls.push_back(layouts[i]);
    return falls;
}

bool WriteReport(const std::filesystem::path& dir, const std::vector<AttemptResult>& attempts,
                 const std::string& title, std::string& error) {
    std::error_code made;
    // A folder that already exists is no error, so a new report replaces the files of an earlier
    // one.
    std::filesystem::create_directories(dir, made);
    if (made) {
        error = dir.string() + ": cannot be made (" + made.message() + ")";
        return false;
    }
    const std::vector<Summary> summaries = Summarise(attempts);
    // Stops at the first file that fails; those written before it stay on disk.
    return WriteFile(dir / "difficulty.csv", SummaryCsv(summaries), error) &&
           WriteFile(dir / "attempts.csv", AttemptsCsv(attempts), error) &&
           WriteFile(dir / "difficulty.html", Page(summaries, title), error);
}

}  // namespace difficulty
