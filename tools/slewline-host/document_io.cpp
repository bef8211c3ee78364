/*
 * Turns JSON text into a flat list of art objects, and turns such a list, or a live document, back
 * into JSON. Reading is event-driven: ParseDocument hands the text to the JSON library, which
 * calls DocumentReader for each token, and that reader steps through a small set of states and
 * fills one object at a time. The iterators and the reader share one pointer to the furthest byte
 * read, which is how a fault gets its line and column. Any fault leaves as an InputError, so no
 * partial list is returned. For writing, Snapshot copies the live nodes into the same object type
 * that WriteDocument prints.
 */
#include "tools/slewline-host/document_io.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_set>

#include "simhost/file_bytes.h"

namespace slewline_host {

// One table serves both directions: the reader looks types up by name and KindName looks names up
// by type. It is built on the first call and then shared, so references and pointers into it stay
// valid.
const std::vector<ArtKind>& ArtKinds()
{
    static const std::vector<ArtKind> kinds = {
        {"group", simhost::kGroupArt}, {"path", simhost::kPathArt},     {"compoundPath", simhost::kCompoundPathArt},
        {"text", simhost::kTextArt},   {"placed", simhost::kPlacedArt}, {"raster", simhost::kRasterArt},
    };
    return kinds;
}

// A type outside the table still gives a printable name, such as "type 42", but the reader accepts
// the table's names alone.
std::string KindName(int16_t type)
{
    for (const ArtKind& kind : ArtKinds()) {
        if (kind.type == type) return kind.name;
    }
    return "type " + std::to_string(type);
}

namespace {

// Documents of a million texts are about 128 MB; this bounds what one read takes.
constexpr std::size_t kLargestDocument = std::size_t{1} << 30;

// The separator is added before every name but the first, giving "group, path, compoundPath, text,
// placed, raster" for the unknown-kind message.
std::string KindList()
{
    std::string out;
    for (const ArtKind& kind : ArtKinds()) out += (out.empty() ? "" : ", ") + std::string(kind.name);
    return out;
}

// Line and column (from 1) of a byte offset.
std::string Place(std::string_view text, std::size_t offset)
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

// An iterator over the text that tells how far the parser has read, for the place of an error.
class TrackingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Copies share the same slot, so the parser may pass iterators by value and the progress still
    // reaches the reader.
    TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
    reference operator*() const { return *at_; }
    // The slot receives the position after the step, so it points one past the last byte the
    // parser has taken.
    TrackingIterator& operator++()
    {
        *furthest_ = ++at_;
        return *this;
    }
    TrackingIterator operator++(int)
    {
        TrackingIterator before = *this;
        ++*this;
        return before;
    }
    // Positions alone are compared; the slot plays no part in finding the end.
    bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

private:
    const char* at_;
    const char** furthest_;
};

// The document's grammar as a state machine over the parser's events.
class DocumentReader {
public:
    using json = nlohmann::json;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // The text is viewed, not copied, so it must outlive the reader.
    DocumentReader(std::string_view text, std::string origin) : text_(text), origin_(std::move(origin)) {}

    // The caller must point this slot at the start of the text before parsing, because Offset
    // subtracts the text's start from it.
    const char** Furthest() { return &furthest_; }
    // Moves the list out, so it is called once, after the parse has finished.
    std::vector<simhost::ArtSpec> Take() { return std::move(objects_); }

    // The handlers either return true or throw, so the parser is never asked to stop by a false
    // result.
    bool null() { return Value(Kind::Null, "null"); }
    // Value is told just the kind of a scalar. The scalar itself is parked in a member first,
    // where the field handlers pick it up.
    bool boolean(bool value)
    {
        boolean_ = value;
        return Value(Kind::Boolean, "a boolean");
    }
    // All three number events end as a double, so a matrix may mix 1 and 1.0 freely.
    bool number_integer(number_integer_t value) { return Number(static_cast<double>(value)); }
    bool number_unsigned(number_unsigned_t value) { return Number(static_cast<double>(value)); }
    bool number_float(number_float_t value, const string_t&) { return Number(value); }
    bool string(string_t& value)
    {
        string_ = std::move(value);
        return Value(Kind::String, "a string");
    }
    // JSON text has no binary values, but the library's event interface requires the handler.
    bool binary(binary_t&) { return Value(Kind::Other, "binary data"); }
    bool start_object(std::size_t) { return Value(Kind::Object, "an object"); }
    bool start_array(std::size_t) { return Value(Kind::Array, "an array"); }
    bool key(string_t& name);
    bool end_object();
    bool end_array();
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error)
    {
        // The library's message begins with its own name for the error and the place, which ours
        // says once: "[json.exception.parse_error.101] parse error at line 2, column 14: ".
        std::string what = error.what();
        // Cuts everything up to the first colon and space, which in the form shown above is the
        // end of the library's own prefix.
        what = what.substr(what.find(": ") + 2);
        // 406 is the library's id for a number that overflows. Such text is well-formed JSON, so
        // the message leaves out "malformed JSON".
        const bool overflow = error.id == 406;
        if (overflow) what = "a number beyond the range of a double";
        // The position counts the characters read, so the last one lies at position - 1: position
        // 5 means offset 4. Zero is kept as it is, since subtracting would wrap round.
        throw InputError(origin_ + ": " + Place(text_, position == 0 ? 0 : position - 1) +
                         (overflow ? ": " : ": malformed JSON: ") + what);
    }

private:
    // The integer, unsigned and float events share Number. Other matches no field of the format,
    // so it is refused wherever it turns up.
    enum class Kind { Null, Boolean, Number, String, Object, Array, Other };
    // Where the parser is in the document.
    enum class State { Top, TopObject, Objects, Art, TextPath, Matrix, Done };

    // Being noreturn lets callers go on as if the check had passed, and lets Value end in a call
    // to it without a return.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const
    {
        throw InputError(origin_ + ": " + Place(text_, Offset()) + ": " + where + ": " + what);
    }
    std::size_t Offset() const { return static_cast<std::size_t>(furthest_ - text_.data()); }
    // The list holds finished objects, so its size is the zero-based index of the one being read:
    // with two finished, the current one is objects[2].
    std::string ArtPlace() const { return "objects[" + std::to_string(objects_.size()) + "]"; }
    std::string FieldPlace() const
    {
        switch (state_) {
            case State::TopObject:
                return key_;
            case State::Art:
                return ArtPlace() + "." + key_;
            default:
                return ArtPlace() + ".textPath." + key_;
        }
    }
    bool Number(double value)
    {
        number_ = value;
        return Value(Kind::Number, "a number");
    }
    bool Value(Kind kind, const char* name);
    void ArtField(Kind kind, const char* name);
    void TextPathField(Kind kind, const char* name);
    void FinishArt();

    std::string_view text_;
    std::string origin_;
    // Written from outside by the iterators through the address Furthest gives out, so the reader
    // must not move during a parse.
    const char* furthest_ = nullptr;
    State state_ = State::Top;
    std::string key_;
    // The fields seen so far: at the top level, in the current object and in its text path.
    std::unordered_set<std::string> topKeys_, artKeys_, pathKeys_;
    bool boolean_ = false;
    double number_ = 0;
    std::string string_;

    std::vector<simhost::ArtSpec> objects_;
    // Lives for the whole document, unlike the field sets of an object or a text path, which are
    // cleared each time one opens.
    std::unordered_set<std::string> ids_;
    simhost::ArtSpec art_;
    // Record what was seen in the current object, for the checks FinishArt makes once it closes. A
    // null textPath leaves hasTextPath_ false.
    bool hasId_ = false, hasKind_ = false, hasTextPath_ = false;
    simhost::TextPathSpec textPath_;
    // Both the number of matrix entries read and the index of the next one to fill.
    std::size_t matrixCount_ = 0;
    float matrix_[6] = {};
};

// Remembers the name for the value event that follows. Duplicates are caught here, before the
// value is looked at; an unknown name passes and is refused when its value arrives.
bool DocumentReader::key(string_t& name)
{
    key_ = std::move(name);
    auto& seen = state_ == State::TopObject ? topKeys_ : state_ == State::Art ? artKeys_ : pathKeys_;
    if (!seen.insert(key_).second) {
        const std::string where = state_ == State::TopObject ? "top level"
                                  : state_ == State::Art     ? ArtPlace()
                                                             : ArtPlace() + ".textPath";
        Fail(where, "duplicate field \"" + key_ + "\"");
    }
    return true;
}

// Judges a value by the state it appears in. An opening brace or bracket moves one level in, from
// Top through TopObject, Objects, Art and TextPath to Matrix, and the end events move back out. A
// document with one plain object goes Top, TopObject, Objects, Art, Objects, TopObject, Done.
bool DocumentReader::Value(Kind kind, const char* name)
{
    switch (state_) {
        case State::Top:
            if (kind != Kind::Object) Fail("top level", "expected an object with \"objects\", found " + std::string(name));
            state_ = State::TopObject;
            return true;
        case State::TopObject:
            // The name is tested before the kind, so a misspelt field is reported as unknown and
            // not as having the wrong type.
            if (key_ != "objects") Fail("top level", "unknown field \"" + key_ + "\"");
            if (kind != Kind::Array) Fail("objects", "expected an array, found " + std::string(name));
            state_ = State::Objects;
            return true;
        case State::Objects:
            if (kind != Kind::Object) Fail(ArtPlace(), "expected an object, found " + std::string(name));
            state_ = State::Art;
            artKeys_.clear();
            // The previous object was moved into the list, so the next one needs a fresh value, or
            // fields it leaves out could carry over.
            art_ = simhost::ArtSpec{};
            // An object that leaves out "selected" counts as not selected, whatever default the
            // spec has.
            art_.selected = false;
            hasId_ = hasKind_ = hasTextPath_ = false;
            return true;
        case State::Art:
            ArtField(kind, name);
            return true;
        case State::TextPath:
            TextPathField(kind, name);
            return true;
        case State::Matrix:
            // A seventh number is refused before it is stored, which keeps the index inside the
            // six-element array.
            if (kind != Kind::Number || matrixCount_ == 6)
                Fail(ArtPlace() + ".textPath.matrix", "expected six numbers [a, b, c, d, tx, ty]");
            {
                const auto real = static_cast<float>(number_);
                // A number can fit a double and still be too large for a float: 1e39 is beyond the
                // float maximum of about 3.4e38 and is refused.
                if (!std::isfinite(number_) || !std::isfinite(real)) {
                    Fail(ArtPlace() + ".textPath.matrix[" + std::to_string(matrixCount_) + "]",
                         "not a finite 32-bit real");
                }
                matrix_[matrixCount_++] = real;
            }
            return true;
        // The parser checks for the end of the text itself, so trailing characters reach
        // parse_error instead. This case keeps the function complete.
        case State::Done:
            break;
    }
    Fail("top level", "more after the document");
}

// Files the value under the last key. Fields may come in any order, so checks that need more than
// one of them wait for FinishArt.
void DocumentReader::ArtField(Kind kind, const char* name)
{
    // Taken before a branch can change the state, since the state decides how the place is
    // written.
    const std::string where = FieldPlace();
    auto expect = [&](Kind wanted, const char* what) {
        if (kind != wanted) Fail(where, std::string("expected ") + what + ", found " + name);
    };
    if (key_ == "id") {
        expect(Kind::String, "a string");
        if (string_.empty()) Fail(where, "an id must not be empty");
        art_.id = std::move(string_);
        hasId_ = true;
    } else if (key_ == "kind") {
        expect(Kind::String, "a string");
        const ArtKind* found = nullptr;
        for (const ArtKind& candidate : ArtKinds()) {
            if (string_ == candidate.name) found = &candidate;
        }
        if (found == nullptr) Fail(where, "unknown kind \"" + string_ + "\" (one of " + KindList() + ")");
        art_.type = found->type;
        hasKind_ = true;
    } else if (key_ == "selected") {
        expect(Kind::Boolean, "true or false");
        art_.selected = boolean_;
    } else if (key_ == "text") {
        expect(Kind::String, "a string");
        art_.text = std::move(string_);
    } else if (key_ == "textPath") {
        // Null means the same as leaving the field out, and is therefore allowed on objects that
        // are not text.
        if (kind == Kind::Null) return;
        if (kind != Kind::Object) Fail(where, std::string("expected an object or null, found ") + name);
        hasTextPath_ = true;
        // Everything that belongs to a text path is reset before the state changes, because the
        // next key event already goes into its key set.
        textPath_ = simhost::TextPathSpec{};
        matrixCount_ = 0;
        pathKeys_.clear();
        state_ = State::TextPath;
    } else {
        Fail(ArtPlace(), "unknown field \"" + key_ + "\"");
    }
}

void DocumentReader::TextPathField(Kind kind, const char* name)
{
    const std::string where = FieldPlace();
    if (key_ == "matrix") {
        if (kind != Kind::Array) Fail(where, "expected six numbers [a, b, c, d, tx, ty]");
        state_ = State::Matrix;
    } else if (key_ == "hasChild") {
        if (kind != Kind::Boolean) Fail(where, std::string("expected true or false, found ") + name);
        // Optional: without it the spec's default stands.
        textPath_.hasChild = boolean_;
    } else {
        Fail(ArtPlace() + ".textPath", "unknown field \"" + key_ + "\"");
    }
}

bool DocumentReader::end_array()
{
    // The grammar has two arrays, the matrix and the object list, so an end outside Matrix closes
    // the list.
    if (state_ == State::Matrix) {
        // Too few numbers show up here, at the closing bracket; too many are caught in Value.
        if (matrixCount_ != 6) Fail(ArtPlace() + ".textPath.matrix", "expected six numbers [a, b, c, d, tx, ty]");
        textPath_.matrix = {matrix_[0], matrix_[1], matrix_[2], matrix_[3], matrix_[4], matrix_[5]};
        state_ = State::TextPath;
        return true;
    }
    state_ = State::TopObject;  // the end of "objects"
    return true;
}

bool DocumentReader::end_object()
{
    switch (state_) {
        case State::TextPath:
            // Having seen the key is enough: its value had to be an array of exactly six numbers,
            // or an exception would have ended the parse.
            if (!pathKeys_.contains("matrix")) Fail(ArtPlace() + ".textPath", "missing field \"matrix\"");
            art_.textPath = textPath_;
            state_ = State::Art;
            return true;
        case State::Art:
            FinishArt();
            state_ = State::Objects;
            return true;
        case State::TopObject:
            // Closing the list returned to TopObject, so the final brace arrives here whether or
            // not the list was present.
            if (!topKeys_.contains("objects")) Fail("top level", "missing field \"objects\"");
            state_ = State::Done;
            return true;
        default:
            return true;
    }
}

void DocumentReader::FinishArt()
{
    // Built before the object joins the list, as the index comes from the list's size.
    const std::string where = ArtPlace();
    if (!hasId_) Fail(where, "missing field \"id\"");
    if (!hasKind_) Fail(where, "missing field \"kind\"");
    // Can be decided just now, because "textPath" may come before "kind".
    if (hasTextPath_ && art_.type != simhost::kTextArt) Fail(where + ".textPath", "only text objects have a text path");
    // The set takes a copy of the id; the original must stay in place until the move below.
    if (!ids_.insert(art_.id).second) Fail(where + ".id", "duplicate id \"" + art_.id + "\"");
    objects_.push_back(std::move(art_));
}

// A JSON string: quotes, backslashes and control characters escaped; the UTF-8 the reader checked
// passes as it is.
void WriteString(std::ostream& out, const std::string& text)
{
    out << '"';
    for (char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (byte < 0x20) {
            // The escape takes six characters and a terminator, 7 of the 8 bytes; a newline
            // becomes a backslash followed by u000a.
            char escaped[8];
            (void)std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out << escaped;
        } else {
            out << c;
        }
    }
    out << '"';
}

// The shortest decimal that reads back as the same 32-bit real.
void WriteReal(std::ostream& out, float value)
{
    char text[32];
    // to_chars ignores the locale, so the decimal separator is a point everywhere, as JSON
    // requires. It writes no terminator, hence the length from the end pointer.
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.write(text, error == std::errc{} ? end - text : 0);
}

}  // namespace

std::vector<simhost::ArtSpec> ParseDocument(std::string_view text, const std::string& origin)
{
    DocumentReader reader(text, origin);
    *reader.Furthest() = text.data();
    TrackingIterator begin(text.data(), reader.Furthest());
    // Used for comparison and not advanced, so it does not disturb the shared slot.
    TrackingIterator end(text.data() + text.size(), reader.Furthest());
    nlohmann::json::sax_parse(begin, end, &reader);
    return reader.Take();
}

std::vector<simhost::ArtSpec> ReadDocument(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    try {
        bytes = simhost::ReadRegularFile(path, kLargestDocument);
    } catch (const std::runtime_error& error) {
        // Gives callers one exception type for a file that cannot be read and for one that cannot
        // be understood. Parsing stays outside the try block, so its errors are not wrapped again.
        throw InputError(error.what());
    }
    return ParseDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path.string());
}

std::vector<simhost::ArtSpec> Snapshot(const simhost::Document& document)
{
    std::vector<simhost::ArtSpec> out;
    out.reserve(document.Objects().size());
    for (const simhost::ArtNode* node : document.Objects()) {
        // The values are given by position and must follow the order of the spec's members.
        simhost::ArtSpec art{node->id, node->type, node->selected, node->text, std::nullopt};
        if (node->textPath != nullptr)
            art.textPath = simhost::TextPathSpec{node->textPath->matrix, node->textPath->firstChild != nullptr};
        out.push_back(std::move(art));
    }
    return out;
}

void WriteDocument(std::ostream& out, const std::vector<simhost::ArtSpec>& objects)
{
    out << "{\n  \"objects\": [";
    // The first object is preceded by a plain newline and later ones by a comma and a newline, so
    // no comma trails the last.
    const char* separator = "\n";
    for (const simhost::ArtSpec& art : objects) {
        out << separator << "    {\"id\": ";
        separator = ",\n";
        WriteString(out, art.id);
        out << ", \"kind\": ";
        WriteString(out, KindName(art.type));
        out << ", \"selected\": " << (art.selected ? "true" : "false");
        // An empty text is left out; on reading, an absent field leaves the fresh spec's text as
        // it was.
        if (!art.text.empty()) {
            out << ", \"text\": ";
            WriteString(out, art.text);
        }
        // Other kinds get no such field, matching the reader's rule that just text objects have a
        // text path. A text object without one says null.
        if (art.type == simhost::kTextArt) {
            out << ", \"textPath\": ";
            if (art.textPath) {
                const TextMatrix& m = art.textPath->matrix;
                out << "{\"matrix\": [";
                // The same order in which the reader fills its six entries, so a matrix survives a
                // round trip.
                const float values[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
                for (int i = 0; i < 6; ++i) {
                    if (i > 0) out << ", ";
                    WriteReal(out, values[i]);
                }
                out << "], \"hasChild\": " << (art.textPath->hasChild ? "true" : "false") << "}";
            } else {
                out << "null";
            }
        }
        out << "}";
    }
    // An empty list closes on the same line, as "objects": [].
    out << (objects.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace slewline_host
