// The access server's form parser: any body is accepted or refused whole; an accepted form has
// only known fields, each keeping its rule, and its report line is one line of JSON holding
// them in order.

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.hpp"
#include "tools/access-server/access_report_form.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body = fuzz::AsText(data, size);
    std::string decoded;
    if (access_server::DecodeFormComponent(body, decoded)) {
        fuzz::Check(decoded.size() <= body.size(), "decoding makes a component longer");
    }
    const access_server::FormCheck check = access_server::CheckAccessForm(body);
    if (!check.Ok()) {
        fuzz::Check(check.error.find('\n') == std::string::npos, "a refusal spans lines");
        return 0;
    }
    fuzz::Check(size <= access_server::kMaxBodyBytes, "a body past the cap is accepted");
    for (const auto& [name, value] : check.fields) {
        const access_server::FieldRule* rule = nullptr;
        for (const auto& candidate : access_server::FieldRules()) {
            if (candidate.name == name) rule = &candidate;
        }
        fuzz::Check(rule != nullptr, "an accepted form holds an unknown field");
        fuzz::Check(value.size() <= rule->maxBytes && rule->isValid(value),
                    "an accepted field breaks its rule");
    }
    const std::string line = access_server::ReportJsonLine(check.fields, 1'767'225'600);
    fuzz::Check(line.find('\n') == std::string::npos, "a report line spans lines");
    const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    fuzz::Check(parsed.is_object(), "a report line is not a JSON object");
    for (const auto& [name, value] : check.fields) {
        fuzz::Check(parsed.contains(name) && parsed[name] == value,
                    "a report line lost or changed a field");
    }
    (void)access_server::ReportSummary(check.fields);
    return 0;
}
