/*
 * Reads and writes the list of page names and sizes as XML, with pugixml doing the parsing.
 * parseXml works from the outside in: syntax, then a single root element of the right name and
 * version, then each target, stopping at the first fault with a message meant for a person. The
 * helpers that read return false or an empty node and leave the message in `error`. writeXml
 * produces what parseXml accepts, with numbers in a form that reads back to the same float.
 */
#include "engine/ar/DatasetFile.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

namespace bv::dataset {
namespace {

// The whole text has to be the number: "210" passes, "210mm" and " 210" do not. from_chars ignores
// the locale, so the decimal sign is a point everywhere. It also accepts "inf" and "nan", which
// the finite test refuses. Empty text, as from a missing attribute, fails.
bool parseFloat(const char* text, float& value) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && p == end && p != text && std::isfinite(value);
}

// Decimal digits with an optional minus and nothing after them: "2.0" stops at the point and is
// refused.
bool parseInt(const char* text, int& value) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && p == end && p != text;
}

// Empty text counts as blank.
bool blank(std::string_view s) {
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// What the parser stopped at, in our words, with the line it is on. A fault at the very end
// of the text means the file was cut short.
std::string parseFault(const std::string& text, const pugi::xml_parse_result& result) {
    // Held within the text, so the scans below cannot start or run outside it.
    const size_t at =
        std::min(static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0)), text.size());
    // Trailing white space still counts as the end, so a file cut short but closed with a newline
    // is called truncated. The first test keeps substr within range.
    const bool atEnd = at + 1 >= text.size() || blank(std::string_view(text).substr(at + 1));
    std::string what;
    switch (result.status) {
    case pugi::status_end_element_mismatch: {
        if (atEnd)
            return "truncated: <PageDataset> is never closed";
        // Takes the tag's name from the fault up to the closing bracket or white space, or to the
        // end of the text if neither comes.
        size_t end = at;
        while (end < text.size() && text[end] != '>' && !std::isspace(uint8_t(text[end])))
            ++end;
        what = "unexpected </" + text.substr(at, end - at) + ">";
        break;
    }
    case pugi::status_bad_start_element:
    case pugi::status_bad_attribute:
        what = atEnd ? "unterminated tag" : "malformed tag or attribute";
        break;
    case pugi::status_bad_end_element:
        what = "malformed closing tag";
        break;
    case pugi::status_bad_comment:
        what = atEnd ? "unterminated comment" : "malformed comment";
        break;
    case pugi::status_bad_pi:
        what = atEnd ? "unterminated processing instruction" : "malformed processing instruction";
        break;
    case pugi::status_bad_doctype:
        what = atEnd ? "unterminated declaration" : "malformed declaration";
        break;
    case pugi::status_bad_cdata:
        what = atEnd ? "unterminated CDATA section" : "malformed CDATA section";
        break;
    // Returned without a line, as this fault has no place in the text.
    case pugi::status_out_of_memory:
        return "out of memory";
    default:
        what = result.description();
        break;
    }
    int line = 1;
    for (size_t i = 0; i < at; ++i)
        line += text[i] == '\n';
    return "line " + std::to_string(line) + ": " + what;
}

// The parser keeps the first of two attributes with one name; a file that has two is refused.
bool attributesUnique(const pugi::xml_node& node, std::string& error) {
    // The views point at names held by the document, so the set must not outlive it.
    std::set<std::string_view> seen;
    for (const pugi::xml_attribute& a : node.attributes()) {
        if (!seen.insert(a.name()).second) {
            error =
                "attribute " + std::string(a.name()) + " appears twice in <" + node.name() + ">";
            return false;
        }
    }
    return true;
}

// One pass over the input, so the ampersands it writes are not escaped again. Bytes of UTF-8
// sequences match none of the cases and go through unchanged.
std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// to_chars without a precision gives the shortest text that reads back to the same float, such as
// 0.21 and not 0.209999993, and 32 characters are ample for it.
std::string formatFloat(float value) {
    std::array<char, 32> buffer{};
    auto [p, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), p);
}

// The root element, or an empty node with `error` set when the top level holds anything else.
pugi::xml_node rootElement(const pugi::xml_document& doc, std::string& error) {
    // A handle into `doc`, valid only while the document lives. Finding it does not end the loop,
    // because content after it has to be refused too.
    pugi::xml_node root;
    for (const pugi::xml_node& node : doc.children()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            if (blank(node.value()))
                continue;
            error = root ? "content after </PageDataset>" : "text outside of any element";
            return {};
        }
        if (node.type() != pugi::node_element)
            continue;
        if (root) {
            error = "content after </PageDataset>";
            return {};
        }
        root = node;
    }
    // Also reached for a text of nothing but white space or comments, which a fragment parse
    // accepts.
    if (!root)
        error = "empty file";
    return root;
}

// `index` counts from 0, as in the .dat messages, and names the target only until its own name is
// known.
bool readTarget(const pugi::xml_node& node, size_t index, XmlTarget& target, std::string& error) {
    const std::string which = "target " + std::to_string(index);
    if (!attributesUnique(node, error))
        return false;
    // pugixml gives empty text for a missing attribute, so a missing name and an empty one are
    // refused alike.
    target.name = node.attribute("name").value();
    if (target.name.empty()) {
        error = which + " has no name";
        return false;
    }
    if (target.name.size() > MaxNameBytes) {
        error = which + " has a name longer than " + std::to_string(MaxNameBytes) + " bytes";
        return false;
    }
    if (!parseFloat(node.attribute("width").value(), target.width) ||
        !parseFloat(node.attribute("height").value(), target.height) || target.width <= 0 ||
        target.height <= 0) {
        error = "target \"" + target.name + "\" has no valid width and height";
        return false;
    }
    return true;
}

} // namespace

// Only a true result makes the list usable: a refusal part of the way through leaves the targets
// read before it. A root without targets is valid and gives an empty list.
bool parseXml(const std::string& text, std::vector<XmlTarget>& targets, std::string& error) {
    targets.clear();
    pugi::xml_document doc;
    // a fragment keeps text at the top level, which a page list must not have; entities other
    // than the five predefined ones and character references are never expanded
    const pugi::xml_parse_result parsed = doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    const auto isElement = [](const pugi::xml_node& n) { return n.type() == pugi::node_element; };
    const auto notADataset = [](const pugi::xml_node& n) {
        return "not a page dataset (root element <" + std::string(n.name()) + ">)";
    };
    if (!parsed) {
        // what was read before the fault is kept, so another kind of file is named as such
        const pugi::xml_node partial = doc.find_child(isElement);
        // A broken HTML page, for example, is reported by its root element and not by its first
        // syntax fault.
        error = partial && std::string_view(partial.name()) != "PageDataset"
                    ? notADataset(partial)
                    : parseFault(text, parsed);
        return false;
    }
    const pugi::xml_node root = rootElement(doc, error);
    if (!root)
        return false;
    if (std::string_view(root.name()) != "PageDataset") {
        error = notADataset(root);
        return false;
    }
    if (!attributesUnique(root, error))
        return false;
    int version = 0;
    if (!parseInt(root.attribute("version").value(), version)) {
        error = "the root element has no format version";
        return false;
    }
    if (version != PageDataset::XmlVersion) {
        error = "format version " + std::to_string(version) + " is not supported (expected " +
                std::to_string(PageDataset::XmlVersion) + ")";
        return false;
    }
    std::set<std::string> names;
    // other elements are left alone
    for (const pugi::xml_node& node : root.children("ImageTarget")) {
        XmlTarget target;
        if (!readTarget(node, targets.size(), target, error))
            return false;
        if (!names.insert(target.name).second) {
            error = "target \"" + target.name + "\" appears twice";
            return false;
        }
        // Tested before the target is added, so 4096 are accepted and the next is refused.
        if (targets.size() >= MaxTargets) {
            error = "more than " + std::to_string(MaxTargets) + " targets";
            return false;
        }
        targets.push_back(target);
    }
    return true;
}

// Targets go out in list order, as in writeDat, so the same list gives both files the same order.
// Only the name needs escaping; the other values are numbers.
std::string writeXml(const std::vector<PageTarget>& targets) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<!-- Brimvale page targets; their features are in the .dat file beside this one -->\n";
    out += "<PageDataset version=\"" + std::to_string(PageDataset::XmlVersion) + "\">\n";
    for (const auto& t : targets)
        out += "  <ImageTarget name=\"" + escapeXml(t.name) + "\" width=\"" + formatFloat(t.width) +
               "\" height=\"" + formatFloat(t.height) + "\"/>\n";
    out += "</PageDataset>\n";
    return out;
}

} // namespace bv::dataset
