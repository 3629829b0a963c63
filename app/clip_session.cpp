/*
 * Plays the game with a bot and records pieces of it as small video files. RunClipSession reads
 * the JSON source, sets up an offscreen surface, renderer and frame driver, seeds the random
 * generator, boots the game and starts the play session with the recorder as its frame callback.
 * The recorder takes the start of each stage's run from a timeline, captures pictures as game time
 * reaches their due moments, and writes a clip when its last picture is in. It holds references to
 * the engine, driver, recording and options, so these must outlive the session. Mistakes in the
 * source are thrown by the small readers and become an error text in ReadClipRecording.
 */
#include "app/clip_session.hpp"

#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>

#include "app/game_renderer.hpp"
#include "app/play_session.hpp"
#include "engine/bootstrap/frame_driver.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"
#include "engine/gpu/headless_surface.hpp"
#include "engine/gpu/image.hpp"
#include "engine/math/random.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/json_document.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/video/video_clip.hpp"
#include "tools/bot/timeline.hpp"

namespace app {
namespace {

namespace jd = engine::json_document;
using Json = nlohmann::json;

constexpr jd::FileCap kSourceCap{64u << 10, "a clip source"};

// Both limits are included. The value is used right after the null check, which relies on jd::Fail
// throwing and not returning. A number written as 60.0 is refused, because the parser keeps it as
// a floating-point value.
int ReadInt(const Json& object, const std::string& where, const char* key, int low, int high) {
    const Json* value = jd::Member(object, key);
    const std::string at = jd::KeyPath(where, key);
    if (!value) jd::Fail(at, "is missing");
    // Compared in 64 bits before narrowing to int, so that 4294967297 is refused instead of
    // wrapping to 1.
    if (!value->is_number_integer() || value->get<int64_t>() < low || value->get<int64_t>() > high)
        jd::Fail(at, "wants a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", got " + value->dump());
    return value->get<int>();
}

// Unlike ReadInt this takes whole and fractional numbers alike, so both 3 and 3.5 are fine. The
// limits are included.
double ReadSeconds(const Json& object, const std::string& where, const char* key, double low,
                   double high) {
    const Json* value = jd::Member(object, key);
    const std::string at = jd::KeyPath(where, key);
    if (!value) jd::Fail(at, "is missing");
    if (!value->is_number() || !(value->get<double>() >= low && value->get<double>() <= high))
        jd::Fail(at, "wants seconds from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", got " + value->dump());
    return value->get<double>();
}

engine::SurfaceSize ReadSize(const Json& object) {
    const Json* size = jd::Member(object, "size");
    if (!size) jd::Fail("size", "is missing ([width, height] in pixels)");
    jd::ExpectList(*size, "size", "[width, height] in pixels");
    if (size->size() != 2) jd::Fail("size", "wants [width, height], got " + size->dump());
    // The two list items are repacked as an object so that ReadInt can check them and name width
    // or height in its message. The length test above must come first, as both items are indexed
    // here.
    const Json pair = {{"width", (*size)[0]}, {"height", (*size)[1]}};
    return {ReadInt(pair, "size", "width", 16, engine::kMaxVideoSide),
            ReadInt(pair, "size", "height", 16, engine::kMaxVideoSide)};
}

// where is the clip's path inside the document, put in front of each key in the messages. A
// "comment" key is accepted but not read.
ClipSource ReadClip(const Json& entry, const std::string& where) {
    jd::ExpectObject(entry, where, "a clip");
    jd::ExpectOnlyKeys(entry, where, {"name", "stage", "from", "seconds", "comment"}, "a clip");
    const Json* name = jd::Member(entry, "name");
    if (!name) jd::Fail(jd::KeyPath(where, "name"), "is missing (the clip's name)");
    ClipSource clip;
    clip.name = jd::ExpectText(*name, jd::KeyPath(where, "name"), "a clip name");
    // The name becomes a path below the clip folder. Slashes inside it are allowed and make
    // subfolders, as in CrossPromo/Meadow; a leading slash is not, since joining an absolute path
    // would drop the clip folder. Two dots in a row are refused anywhere, even in "a..b".
    if (clip.name.empty() || clip.name.find("..") != std::string::npos || clip.name[0] == '/')
        jd::Fail(jd::KeyPath(where, "name"), "wants a relative name, got " + jd::Quote(clip.name));
    clip.stage = ReadInt(entry, where, "stage", 1, 1000);
    clip.from = ReadSeconds(entry, where, "from", 0, 60);
    clip.seconds = ReadSeconds(entry, where, "seconds", 0.1, 60);
    return clip;
}

// The average of each `factor` x `factor` block: a clip drawn larger and brought down to size
// keeps thin lines and edges smooth.
engine::PixelImage Downsampled(const engine::PixelImage& image, int factor) {
    // Whole-number division: a rest at the right or bottom edge would be cut off. There is none
    // here, because the surface is asked for at exactly size times factor.
    engine::PixelImage out(image.width / factor, image.height / factor);
    const int area = factor * factor;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const engine::Rgba8 c = image.At(x * factor + dx, y * factor + dy);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            }
            // Adding half the area rounds to nearest. With factor 4 the area is 16, and a sum of
            // 1000 gives 1008 / 16 = 63, where plain division would give 62. Alpha is always
            // written as opaque.
            out.Set(x, y,
                    {static_cast<uint8_t>((sum[0] + area / 2) / area),
                     static_cast<uint8_t>((sum[1] + area / 2) / area),
                     static_cast<uint8_t>((sum[2] + area / 2) / area), 255});
        }
    }
    return out;
}

// The canvases drawn in this frame, switched off while a clip's frame is drawn: a preview
// shows the game, not its interface (nor the preview button itself).
class InterfaceHidden {
  public:
    explicit InterfaceHidden(engine::Engine& e) {
        for (engine::Scene* scene : {&e.ActiveScene(), &e.SurvivingScene()}) {
            std::vector<engine::Canvas*> canvases;
            for (engine::SceneObject* root : scene->Roots())
                root->GetComponentsInChildren(canvases);
            for (engine::Canvas* canvas : canvases) {
                // Canvases that are already off are not noted, so the destructor does not switch
                // on something the game itself had hidden.
                if (!canvas->Enabled()) continue;
                canvas->SetEnabled(false);
                hidden_.push_back(canvas);
            }
        }
    }
    ~InterfaceHidden() {
        for (const engine::Ref<engine::Canvas>& canvas : hidden_)
            if (canvas) canvas->SetEnabled(true);
    }

  private:
    std::vector<engine::Ref<engine::Canvas>> hidden_;
};

// Keeps one Progress for each clip, at the same index as in recording_.clips. Since every clip has
// its own pictures and start time, clips of one stage may overlap.
class ClipRecorder {
  public:
    ClipRecorder(engine::Engine& e, engine::FrameDriver& frames, const ClipRecording& recording,
                 const ClipSessionOptions& options, std::ostream& out)
        : e_(e), frames_(frames), recording_(recording), options_(options), out_(out) {
        clips_.resize(recording.clips.size());
    }

    // False once every clip is written or one failed.
    bool AfterFrame() {
        timeline_.Observe();
        for (const bot::Moment& m : timeline_.Moments()) {
            if (m.kind != bot::MomentKind::RunStart) continue;
            for (size_t i = 0; i < clips_.size(); ++i) {
                // Only the first run of a stage counts. If the bot fails and starts that stage
                // again, started is already set and the clip's start does not move.
                if (recording_.clips[i].stage == m.stage && !clips_[i].started) {
                    clips_[i].started = true;
                    // Counted from the moment's own time: a run that starts at 12.0 with from 3
                    // gives a first picture at 15.0.
                    clips_[i].startsAt = m.time + recording_.clips[i].from;
                }
            }
        }
        // Cleared once read, so the next frame does not go through the same moments again.
        timeline_.Clear();
        for (size_t i = 0; i < clips_.size() && !failed_; ++i) Record(i);
        return !failed_ && written_ < clips_.size();
    }

    bool AllWritten() const { return !failed_ && written_ == clips_.size(); }
    // Also lists clips that were captured in part, since only a finished file sets written.
    std::string Missing() const {
        std::string names;
        for (size_t i = 0; i < clips_.size(); ++i)
            if (!clips_[i].written) names += (names.empty() ? "" : ", ") + recording_.clips[i].name;
        return names;
    }

  private:
    // A clip goes from waiting to started to written. The number of pictures in jpegs is also the
    // index of the next one to take.
    struct Progress {
        bool started = false;
        bool written = false;
        double startsAt = 0;
        std::vector<std::string> jpegs;
    };

    int FramesOf(const ClipSource& clip) const {
        // 3.5 seconds at 12 a second make 42 pictures. A very short clip could round to none, 0.1
        // seconds at 1 a second for example, so at least one is taken.
        return std::max(1, static_cast<int>(std::lround(clip.seconds * recording_.fps)));
    }

    void Record(size_t i) {
        Progress& p = clips_[i];
        const ClipSource& clip = recording_.clips[i];
        if (!p.started || p.written) return;
        // Worked out from the start each time, so a picture taken slightly late does not delay
        // those after it. At 12 a second, with a start of 15.0, picture 6 is due at 15.5.
        const double due = p.startsAt + static_cast<double>(p.jpegs.size()) / recording_.fps;
        // The tolerance lets a game time that is a rounding error below the due time count as
        // reached; otherwise the picture would slip to the next game frame.
        if (engine::Time::Now() < due - engine::kTimeEpsilon) return;
        std::string jpeg;
        if (!Capture(jpeg)) {
            failed_ = true;
            return;
        }
        p.jpegs.push_back(std::move(jpeg));
        if (static_cast<int>(p.jpegs.size()) < FramesOf(clip)) return;
        failed_ = !Write(clip, p.jpegs);
        p.written = !failed_;
        if (p.written) ++written_;
    }

    bool Capture(std::string& jpeg) {
        {
            const InterfaceHidden hidden(e_);
            if (!frames_.Draw()) {
                out_ << "brovik: a clip's frame did not draw (see the error above)\n";
                return false;
            }
        }
        jpeg = engine::EncodeJpeg(Downsampled(frames_.ReadFrame(), recording_.supersample),
                                  recording_.quality);
        if (jpeg.empty()) out_ << "brovik: a clip's frame could not be encoded as JPEG\n";
        return !jpeg.empty();
    }

    bool Write(const ClipSource& clip, const std::vector<std::string>& jpegs) {
        const std::filesystem::path file = options_.clipDir / (clip.name + ".vclip");
        std::error_code made;
        // The error code is not checked, it only keeps this call from throwing: if the folder
        // could not be made, opening the file fails and is reported below.
        std::filesystem::create_directories(file.parent_path(), made);
        const std::string bytes = engine::EncodeVideoClip(
            recording_.size.width, recording_.size.height, recording_.fps, jpegs);
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check so that buffered bytes reach the file; a failed flush shows in
        // good() afterwards.
        stream.close();
        engine::VideoClip check;
        std::string error;
        // Loading the file back shows that it can be read as a clip. If the stream already failed,
        // the load is skipped and error stays empty, which is why the message adds it only when
        // there is one.
        if (!stream.good() || !engine::LoadVideoClip(file, check, error)) {
            out_ << "brovik: the clip " << file.string() << " was not written whole"
                 << (error.empty() ? "" : ": " + error) << "\n";
            return false;
        }
        out_ << Stamp(engine::Time::Now()) << "clip " << file.string() << ": " << jpegs.size()
             << " frames at " << recording_.fps << " a second, " << bytes.size() << " bytes\n";
        return true;
    }

    engine::Engine& e_;
    engine::FrameDriver& frames_;
    const ClipRecording& recording_;
    const ClipSessionOptions& options_;
    std::ostream& out_;
    bot::Timeline timeline_;
    std::vector<Progress> clips_;
    size_t written_ = 0;
    bool failed_ = false;
};

}  // namespace

bool ReadClipRecording(const std::filesystem::path& file, ClipRecording& out, std::string& error) {
    Json doc;
    jd::Problem problem;
    if (!jd::ReadFile(file, doc, problem, kSourceCap)) {
        error = jd::Describe(file, problem);
        return false;
    }
    try {
        jd::ExpectObject(doc, "", "the clips to record");
        jd::ExpectOnlyKeys(doc, "",
                           {"seed", "size", "supersample", "fps", "quality", "clips", "comment"},
                           "the clips to record");
        // Filled as a local and moved to out only when everything was read, so a bad source leaves
        // out as it was.
        ClipRecording recording;
        // ReadInt returns an int, so the seed is held to 1 << 30, which fits.
        recording.seed = static_cast<uint64_t>(ReadInt(doc, "", "seed", 0, 1 << 30));
        recording.size = ReadSize(doc);
        recording.supersample = ReadInt(doc, "", "supersample", 1, 8);
        recording.fps = ReadInt(doc, "", "fps", 1, engine::kMaxVideoFps);
        recording.quality = ReadInt(doc, "", "quality", 1, 100);
        const Json* clips = jd::Member(doc, "clips");
        if (!clips) jd::Fail("clips", "is missing (the list of clips)");
        jd::ExpectList(*clips, "clips", "the list of clips");
        if (clips->empty()) jd::Fail("clips", "is empty");
        for (size_t i = 0; i < clips->size(); ++i)
            recording.clips.push_back(ReadClip((*clips)[i], jd::IndexPath("clips", i)));
        out = std::move(recording);
    } catch (const jd::DocumentError& e) {
        error = jd::Describe(file, e.problem);
        return false;
    }
    return true;
}

bool RunClipSession(engine::HeadlessRunner& runner, const ClipSessionOptions& options,
                    std::ostream& out) {
    ClipRecording recording;
    std::string error;
    if (!ReadClipRecording(options.source, recording, error)) {
        out << "brovik: " << error << "\n";
        return false;
    }
    // The game is drawn larger by supersample: 144x256 at 4 gives 576x1024, which Downsampled
    // brings back to 144x256.
    const engine::SurfaceSize drawn{recording.size.width * recording.supersample,
                                    recording.size.height * recording.supersample};
    engine::SurfaceResult surface = engine::CreateHeadlessSurface(drawn);
    if (!surface) {
        out << "brovik: no offscreen GL surface for the clips: " << surface.message << "\n";
        return false;
    }
    engine::Engine& e = runner.GetEngine();
    std::string problem;
    std::unique_ptr<engine::Renderer> renderer = MakeGameRenderer(e, options.contentDir, problem);
    if (!renderer) return PrintFailure(out, problem);
    engine::FrameDriver frames(e, *surface.surface, *renderer, {.mouseIsPointer = false});
    ClipRecorder recorder(e, frames, recording, options, out);
    // Seeded before the boot, so that shared random numbers drawn while the first scene loads
    // follow the source's seed as well.
    engine::SharedRandom().Seed(recording.seed);
    if (!runner.Boot()) {
        out << "brovik: the boot scene could not be loaded (see the error above)\n";
        return false;
    }
    // The bot plays stages in a row from a fresh start, so it has to play as many as the highest
    // stage asked for: clips of stages 1 and 3 need 3.
    int lastStage = 1;
    for (const ClipSource& clip : recording.clips) lastStage = std::max(lastStage, clip.stage);
    PlaySessionOptions play{.stages = lastStage};
    // Scales the finger's speed with the picture, 1080 wide being the reference. At a width of 576
    // the factor is about 0.53, so the finger crosses the same share of the screen in the same
    // time.
    play.bot.fingerSpeed *= static_cast<float>(frames.Viewport().width) / 1080.0f;
    play.afterFrame = [&] { return recorder.AfterFrame(); };
    RunPlaySession(runner, play, out);
    // Success is judged by the files written, as the play can also end before a clip's stage or
    // its last picture is reached.
    if (!recorder.AllWritten()) {
        out << "brovik: not every clip was recorded (missing: " << recorder.Missing()
            << "); a clip's stage must be reached from a fresh start (--data-dir of a new "
               "folder)\n";
        return false;
    }
    return true;
}

}  // namespace app
