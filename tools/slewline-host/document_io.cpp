#include "tools/slewline-host/document_io.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <system_error>

namespace slewline_host {

using nlohmann::json;

const std::vector<ArtKind>& ArtKinds()
{
    static const std::vector<ArtKind> kinds = {
        {"group", simhost::kGroupArt}, {"path", simhost::kPathArt},     {"compoundPath", simhost::kCompoundPathArt},
        {"text", simhost::kTextArt},   {"placed", simhost::kPlacedArt}, {"raster", simhost::kRasterArt},
    };
    return kinds;
}

std::string KindName(int16_t type)
{
    for (const ArtKind& kind : ArtKinds()) {
        if (kind.type == type) return kind.name;
    }
    return "type " + std::to_string(type);
}

namespace {

std::string KindList()
{
    std::string out;
    for (const ArtKind& kind : ArtKinds()) out += (out.empty() ? "" : ", ") + std::string(kind.name);
    return out;
}

// Line and column (from 1) of a byte offset.
std::string Place(const std::string& text, std::size_t offset)
{
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

class Reader {
public:
    explicit Reader(std::string origin) : origin_(std::move(origin)) {}

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const
    {
        throw InputError(origin_ + ": " + where + ": " + what);
    }

    const json& Field(const json& object, const std::string& where, const char* name) const
    {
        auto found = object.find(name);
        if (found == object.end()) Fail(where, std::string("missing field \"") + name + "\"");
        return *found;
    }

    std::string String(const json& value, const std::string& where) const
    {
        if (!value.is_string()) Fail(where, "expected a string, found " + std::string(value.type_name()));
        return value.get<std::string>();
    }

    bool Boolean(const json& value, const std::string& where) const
    {
        if (!value.is_boolean()) Fail(where, "expected true or false, found " + std::string(value.type_name()));
        return value.get<bool>();
    }

    float Real(const json& value, const std::string& where) const
    {
        if (!value.is_number()) Fail(where, "expected a number, found " + std::string(value.type_name()));
        double number = value.get<double>();
        auto real = static_cast<float>(number);
        if (!std::isfinite(number) || !std::isfinite(real)) Fail(where, "not a finite 32-bit real");
        return real;
    }

    TextMatrix Matrix(const json& value, const std::string& where) const
    {
        if (!value.is_array() || value.size() != 6) Fail(where, "expected six numbers [a, b, c, d, tx, ty]");
        float m[6];
        for (std::size_t i = 0; i < 6; ++i) m[i] = Real(value[i], where + "[" + std::to_string(i) + "]");
        return {m[0], m[1], m[2], m[3], m[4], m[5]};
    }

    simhost::ArtSpec Object(const json& value, const std::string& where) const
    {
        if (!value.is_object()) Fail(where, "expected an object, found " + std::string(value.type_name()));
        static const std::set<std::string> known = {"id", "kind", "selected", "text", "textPath"};
        for (const auto& [key, field] : value.items()) {
            if (!known.contains(key)) Fail(where, "unknown field \"" + key + "\"");
        }
        simhost::ArtSpec art;
        art.id = String(Field(value, where, "id"), where + ".id");
        if (art.id.empty()) Fail(where + ".id", "an id must not be empty");
        std::string kind = String(Field(value, where, "kind"), where + ".kind");
        const ArtKind* found = nullptr;
        for (const ArtKind& candidate : ArtKinds()) {
            if (kind == candidate.name) found = &candidate;
        }
        if (found == nullptr) Fail(where + ".kind", "unknown kind \"" + kind + "\" (one of " + KindList() + ")");
        art.type = found->type;
        art.selected = value.contains("selected") ? Boolean(value["selected"], where + ".selected") : false;
        if (value.contains("text")) art.text = String(value["text"], where + ".text");
        if (value.contains("textPath") && !value["textPath"].is_null()) {
            const std::string at = where + ".textPath";
            if (art.type != simhost::kTextArt) Fail(at, "only text objects have a text path");
            const json& path = value["textPath"];
            if (!path.is_object()) Fail(at, "expected an object or null, found " + std::string(path.type_name()));
            for (const auto& [key, field] : path.items()) {
                if (key != "matrix" && key != "hasChild") Fail(at, "unknown field \"" + key + "\"");
            }
            simhost::TextPathSpec textPath;
            textPath.matrix = Matrix(Field(path, at, "matrix"), at + ".matrix");
            if (path.contains("hasChild")) textPath.hasChild = Boolean(path["hasChild"], at + ".hasChild");
            art.textPath = textPath;
        }
        return art;
    }

private:
    std::string origin_;
};

// The shortest decimal that reads back as the same 32-bit real.
json RealValue(float value)
{
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc{}) return static_cast<double>(value);
    return std::stod(std::string(text, end));
}

}  // namespace

std::vector<simhost::ArtSpec> ParseDocument(const std::string& text, const std::string& origin)
{
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& error) {
        std::string what = error.what();
        what = what.substr(what.find(':') + 2);  // drop the library's "[json.exception.parse_error.101] "
        throw InputError(origin + ": " + Place(text, error.byte == 0 ? 0 : error.byte - 1) +
                         ": malformed JSON: " + what);
    }
    Reader reader(origin);
    if (!root.is_object()) reader.Fail("top level", "expected an object with \"objects\"");
    const json& objects = reader.Field(root, "top level", "objects");
    if (!objects.is_array()) reader.Fail("objects", "expected an array, found " + std::string(objects.type_name()));
    std::vector<simhost::ArtSpec> out;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::string where = "objects[" + std::to_string(i) + "]";
        simhost::ArtSpec art = reader.Object(objects[i], where);
        if (!ids.insert(art.id).second) reader.Fail(where + ".id", "duplicate id \"" + art.id + "\"");
        out.push_back(std::move(art));
    }
    return out;
}

std::vector<simhost::ArtSpec> ReadDocument(const std::filesystem::path& path)
{
    std::error_code status;
    if (std::filesystem::is_directory(path, status))
        throw InputError(path.string() + ": cannot read: it is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw InputError(path.string() + ": cannot read: " + std::error_code(errno, std::generic_category()).message());
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw InputError(path.string() + ": cannot read");
    return ParseDocument(text.str(), path.string());
}

std::vector<simhost::ArtSpec> Snapshot(const simhost::Document& document)
{
    std::vector<simhost::ArtSpec> out;
    for (const simhost::ArtNode* node : document.Objects()) {
        simhost::ArtSpec art{node->id, node->type, node->selected, node->text, std::nullopt};
        if (node->textPath != nullptr)
            art.textPath = simhost::TextPathSpec{node->textPath->matrix, node->textPath->firstChild != nullptr};
        out.push_back(std::move(art));
    }
    return out;
}

std::string FormatDocument(const std::vector<simhost::ArtSpec>& objects)
{
    json list = json::array();
    for (const simhost::ArtSpec& art : objects) {
        json object = {{"id", art.id}, {"kind", KindName(art.type)}, {"selected", art.selected}};
        if (!art.text.empty()) object["text"] = art.text;
        if (art.type == simhost::kTextArt) {
            if (art.textPath) {
                const TextMatrix& m = art.textPath->matrix;
                object["textPath"] = {{"matrix",
                                       {RealValue(m.a), RealValue(m.b), RealValue(m.c), RealValue(m.d), RealValue(m.tx),
                                        RealValue(m.ty)}},
                                      {"hasChild", art.textPath->hasChild}};
            } else {
                object["textPath"] = nullptr;
            }
        }
        list.push_back(std::move(object));
    }
    return json{{"objects", list}}.dump(2) + "\n";
}

void WriteFileAtomically(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            throw InputError(path.string() +
                             ": cannot write: " + std::error_code(errno, std::generic_category()).message());
        out << content;
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw InputError(path.string() + ": cannot write");
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw InputError(path.string() + ": cannot write: " + error.message());
    }
}

}  // namespace slewline_host
