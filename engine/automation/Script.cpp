/*
 * Parses automation scripts, one step per line, into a list of ScriptStep values. load() reads the
 * file and hands its text to parse(), which strips comments, looks the first word up in a syntax
 * table and lets readArguments() check the rest against that row. The first problem ends parsing
 * with a message that starts with file and line. A text without steps gives an empty script, not
 * an error.
 */
#include "engine/automation/Script.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Files.h"
#include "engine/input/Input.h"

namespace bv {

namespace {

// The order matters: readArguments() treats RestText and the values after it as taking the rest of
// the line, so kinds that read a single word belong before it.
enum class Arg { Number, Count, Finger, NonNegative, RestText, RestPath, RestKey, RestAny };

// names and args run in parallel, one entry per argument; args decides how many words a step
// takes, and names feeds the messages.
struct Syntax {
    const char* word;
    StepKind kind;
    std::vector<const char*> names; // one per number, or the one rest-of-line argument
    std::vector<Arg> args;
};

// Built on first use and kept for the whole run, so pointers to its rows stay valid. A row here is
// what makes a word known to the parser.
const std::vector<Syntax>& syntaxTable() {
    using A = Arg;
    static const std::vector<Syntax> table = {
        {"tap", StepKind::Tap, {"X", "Y"}, {A::Number, A::Number}},
        {"drag",
         StepKind::Drag,
         {"X1", "Y1", "X2", "Y2", "FRAMES"},
         {A::Number, A::Number, A::Number, A::Number, A::Count}},
        {"pinch",
         StepKind::Pinch,
         {"X", "Y", "FROM_DISTANCE", "TO_DISTANCE", "FRAMES"},
         {A::Number, A::Number, A::NonNegative, A::NonNegative, A::Count}},
        {"down", StepKind::Down, {"FINGER", "X", "Y"}, {A::Finger, A::Number, A::Number}},
        {"move", StepKind::Move, {"FINGER", "X", "Y"}, {A::Finger, A::Number, A::Number}},
        {"up", StepKind::Up, {"FINGER"}, {A::Finger}},
        {"scroll", StepKind::Scroll, {"AMOUNT"}, {A::Number}},
        {"key", StepKind::Key, {"NAME"}, {A::RestKey}},
        {"tilt", StepKind::Tilt, {"Z"}, {A::Number}},
        {"wait", StepKind::Wait, {"SECONDS"}, {A::NonNegative}},
        {"frames", StepKind::Frames, {"N"}, {A::Count}},
        {"camera", StepKind::Camera, {"IMAGE"}, {A::RestPath}},
        {"screenshot", StepKind::Screenshot, {"PATH"}, {A::RestPath}},
        {"prefs", StepKind::Prefs, {"PATH"}, {A::RestPath}},
        {"log", StepKind::Log, {"TEXT"}, {A::RestAny}},
        {"tapon", StepKind::TapOn, {"NAME"}, {A::RestText}},
        {"quit", StepKind::Quit, {}, {}},
    };
    return table;
}

constexpr int MaxFinger = 9;
// more frames than a run would ever last (about 190 days at 60 frames a second)
constexpr int MaxCount = 1'000'000'000;
// a script is a short text; anything larger is not one
constexpr size_t MaxScriptBytes = size_t{16} << 20;

// Carriage returns count as blanks so that files with Windows line ends parse the same.
std::string_view trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Runs of blanks separate once, so no empty words come out. The results are views into s and must
// not outlive its text.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(s.substr(start, i - start));
    }
    return out;
}

bool parseFloat(std::string_view w, float& out) {
    const char* end = w.data() + w.size();
    auto [p, ec] = std::from_chars(w.data(), end, out);
    // Requiring the whole word to be used rejects "12px"; the finite test rejects "inf" and "nan",
    // which from_chars accepts.
    return ec == std::errc() && p == end && std::isfinite(out);
}

bool parseInt(std::string_view w, int& out) {
    const char* end = w.data() + w.size();
    auto [p, ec] = std::from_chars(w.data(), end, out);
    // "1.5" fails here because parsing stops at the dot.
    return ec == std::errc() && p == end;
}

// Digits (with an optional sign) that do not fit: a count that is too large, not a bad one.
bool isHugeInteger(std::string_view w) {
    long long ignored = 0;
    const char* end = w.data() + w.size();
    auto [p, ec] = std::from_chars(w.data(), end, ignored);
    if (p == end && ec == std::errc())
        return ignored > MaxCount;
    // from_chars still reads to the last digit when a value does not fit, so a 30-digit number
    // counts as huge while 30 digits and a letter do not. Huge negative numbers are left to the
    // "at least" message.
    return ec == std::errc::result_out_of_range && p == end && !w.empty() && w[0] != '-';
}

std::string usage(const Syntax& s) {
    std::string u = s.word;
    for (const char* n : s.names)
        u += std::string(" ") + n;
    return u;
}

// Concatenation without temporaries (GCC 12 warns falsely on literal + std::string chains).
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts)
        out += p;
    return out;
}

// Reads one step's arguments; an empty result means success.
std::string readArguments(const Syntax& syn, std::string_view rest, ScriptStep& step) {
    // Looking at the first argument is enough, since a rest-of-line step has just one.
    bool restOfLine = !syn.args.empty() && syn.args[0] >= Arg::RestText;
    if (restOfLine) {
        std::string_view text = trim(rest);
        Arg a = syn.args[0];
        // A bare "log" is allowed; the other rest-of-line steps need some text.
        if (text.empty() && a != Arg::RestAny)
            return join({"'", syn.word, "' needs ", syn.names[0], " (", usage(syn), ")"});
        // Checking key names while parsing reports a misspelt one with its line instead of during
        // the run.
        if (a == Arg::RestKey && !Input::isKnownKeyName(text))
            return join({"unknown key '", text, "'"});
        // Blanks inside the text are kept, so names and paths may contain spaces. The copy lets
        // the step outlive the script text.
        step.text = std::string(text);
        return {};
    }
    std::vector<std::string_view> w = words(rest);
    if (w.size() != syn.args.size()) {
        return join({"'", syn.word, "' takes ", std::to_string(syn.args.size()),
                     syn.args.size() == 1 ? " value" : " values", " (", usage(syn), "), got ",
                     std::to_string(w.size())});
    }
    const std::string finger = std::to_string(MaxFinger);
    for (size_t i = 0; i < w.size(); ++i) {
        std::string what = join({syn.names[i], " of '", syn.word, "'"});
        std::string given = join({"'", w[i], "'"});
        float v = 0;
        int n = 0;
        switch (syn.args[i]) {
        case Arg::Number:
            if (!parseFloat(w[i], v))
                return join({"bad number ", given, " for ", what});
            break;
        case Arg::NonNegative:
            if (!parseFloat(w[i], v) || v < 0)
                return join({what, " must be a number of at least 0, got ", given});
            break;
        case Arg::Count: {
            // "frames 0" is valid, but a drag or pinch needs at least one frame.
            int least = syn.kind == StepKind::Frames ? 0 : 1;
            // Tested before parseInt(), which would also fail on a number too big for int and lead
            // to the wrong message.
            if (isHugeInteger(w[i]))
                return join(
                    {what, " ", given, " is too large (at most ", std::to_string(MaxCount), ")"});
            if (!parseInt(w[i], n) || n < least)
                return join({what, " must be a whole number of at least ", least ? "1" : "0",
                             ", got ", given});
            // numbers stores floats, which are exact for whole numbers up to 16777216; 16777217
            // would be rounded there, so count keeps the exact value.
            v = static_cast<float>(n);
            step.count = n;
            break;
        }
        case Arg::Finger:
            if (!parseInt(w[i], n) || n < 0 || n > MaxFinger)
                return join({what, " must be a finger number from 0 to ", finger, ", got ", given});
            v = static_cast<float>(n);
            break;
        default:
            break;
        }
        // Counts and fingers take their place here too: "drag 1 2 3 4 30" gives five numbers, with
        // 30 also in count.
        step.numbers.push_back(v);
    }
    return {};
}

} // namespace

std::string Script::where(const ScriptStep& step) const {
    return fileName_ + ":" + std::to_string(step.line);
}

std::optional<Script> Script::parse(std::string_view text, const std::string& fileName,
                                    std::string& error) {
    Script script;
    script.fileName_ = fileName;
    // editors on some systems start a UTF-8 file with a byte-order mark
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    int lineNumber = 0;
    size_t pos = 0;
    // The last line needs no newline: without one, pos becomes size + 1 and the loop ends. A text
    // that does end in a newline gives one more empty line, which is skipped.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNumber;
        // The mark starts a comment anywhere in a line, so step text cannot contain it: "log a #
        // b" logs "a".
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = trim(line);
        if (line.empty())
            continue;

        size_t gap = line.find_first_of(" \t");
        // Without a gap the count is npos and the word is the whole line. Matching is
        // case-sensitive.
        std::string_view word = line.substr(0, gap);
        std::string_view rest =
            gap == std::string_view::npos ? std::string_view{} : line.substr(gap);
        auto fail = [&](const std::string& what) {
            error = fileName + ":" + std::to_string(lineNumber) + ": " + what;
            return std::nullopt;
        };
        const Syntax* syn = nullptr;
        for (const Syntax& s : syntaxTable())
            if (word == s.word)
                syn = &s;
        if (!syn)
            return fail("unknown step '" + std::string(word) + "'");
        ScriptStep step;
        step.kind = syn->kind;
        // Kept so that where() can name the line after parsing.
        step.line = lineNumber;
        if (std::string problem = readArguments(*syn, rest, step); !problem.empty())
            return fail(problem);
        script.steps_.push_back(std::move(step));
    }
    return script;
}

std::optional<Script> Script::load(const std::string& path, std::string& error) {
    std::string text, why;
    if (!readTextFileLimited(path, MaxScriptBytes, text, why)) {
        error = path + ": the script cannot be read (" + why + ")";
        return std::nullopt;
    }
    // The path doubles as the file name in messages, giving "path:line: problem".
    return parse(text, path, error);
}

} // namespace bv
