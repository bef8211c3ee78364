#include "tools/slewline-host/svg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "tools/slewline-host/document_io.h"
#include "tools/slewline-host/text.h"

namespace slewline_host {

namespace {

constexpr double kFontSize = 12;
constexpr double kCaptionSize = 10;
constexpr double kPanelMargin = 40;

// DejaVu Sans's advance widths of the printable ASCII characters (32 to 126), in 1/2048 em: the
// font a Debian system draws sans-serif with. Each text is drawn with textLength set to this
// width, so that its box fits it in any renderer, whatever font stands in.
constexpr uint16_t kAdvance[95] = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,  1303, 1303, 1303,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087, 2048, 1401, 1405, 1430, 1577, 1294,
    1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612, 1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403,
    1251, 1403, 799,  690,  799,  1716, 1024, 1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186,
    569,  1995, 1298, 1253, 1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716,
};
constexpr uint16_t kOtherAdvance = 1298;  // a character beyond ASCII, as wide as "n"

// The width of a UTF-8 text at a size, from the table above.
double TextWidth(std::string_view utf8, double size)
{
    double units = 0;
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte <= 126) {
            units += kAdvance[byte - 32];
        } else if ((byte & 0xC0) != 0x80) {
            units += kOtherAdvance;  // the first byte of a character; the bytes that follow add nothing
        }
    }
    return size * units / 2048;
}

// Appends the shortest decimal that reads back as the same 32-bit real; a value beyond the 32-bit
// range as the shortest that reads back as the same double.
void AppendNumber(std::string& out, double value)
{
    char text[32];
    const auto real = static_cast<float>(value);
    auto [end, error] = std::isfinite(real) || !std::isfinite(value) ? std::to_chars(text, text + sizeof text, real)
                                                                     : std::to_chars(text, text + sizeof text, value);
    if (error == std::errc{}) {
        out.append(text, end);
    } else {
        out += '0';
    }
}

std::string Number(double value)
{
    std::string text;
    AppendNumber(text, value);
    return text;
}

// One element of a big picture, built in a buffer of its own and handed to the stream in one write.
class Element {
public:
    Element& operator<<(std::string_view text)
    {
        text_.append(text);
        return *this;
    }
    Element& operator<<(double value)
    {
        AppendNumber(text_, value);
        return *this;
    }
    // Text for XML: the markup characters escaped, control characters XML does not allow as '?'.
    Element& Escaped(std::string_view utf8)
    {
        for (char c : utf8) {
            switch (c) {
                case '&':
                    text_ += "&amp;";
                    break;
                case '<':
                    text_ += "&lt;";
                    break;
                case '>':
                    text_ += "&gt;";
                    break;
                case '"':
                    text_ += "&quot;";
                    break;
                default:
                    // XML 1.0 allows no control characters but tab, newline and carriage return.
                    text_ += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' ? '?' : c;
            }
        }
        return *this;
    }
    const std::string& Text() const { return text_; }
    void WriteTo(std::ostream& out)
    {
        out.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

private:
    std::string text_;
};

std::string Escape(std::string_view utf8)
{
    Element element;
    element.Escaped(utf8);
    return element.Text();
}

// The plug-in's 8-bit texts, for XML.
std::string EscapeAnsi(const std::string& ansi) { return Escape(AnsiToUtf8(ansi)); }

struct Box {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    void Add(double x, double y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    void Add(const Box& other)
    {
        Add(other.minX, other.minY);
        Add(other.maxX, other.maxY);
    }
    bool Empty() const { return minX > maxX; }
};

struct Point {
    double x, y;
};

const std::string& Shown(const simhost::ArtSpec& art) { return art.text.empty() ? art.id : art.text; }

double TextWidth(const simhost::ArtSpec& art) { return std::max(1.0, TextWidth(Shown(art), kFontSize)); }

bool Drawn(const simhost::ArtSpec& art) { return art.type == simhost::kTextArt && art.textPath.has_value(); }

// The corners of a text's box on the page: its width, from 4 below the baseline to the font size
// above it, through its matrix.
std::array<Point, 4> Corners(const simhost::ArtSpec& art)
{
    const TextMatrix& m = art.textPath->matrix;
    const double w = TextWidth(art);
    std::array<Point, 4> corners{};
    const Point local[4] = {{0, -4}, {w, -4}, {w, kFontSize}, {0, kFontSize}};
    for (std::size_t i = 0; i < 4; ++i) {
        corners[i] = {m.a * local[i].x + m.c * local[i].y + m.tx, m.b * local[i].x + m.d * local[i].y + m.ty};
    }
    return corners;
}

// Whether a four-cornered shape (a text's box, however turned) and an upright box overlap: they do
// unless some edge's direction separates them.
bool Overlaps(const std::array<Point, 4>& shape, const Box& box)
{
    const std::array<Point, 4> upright = {Point{box.minX, box.minY}, Point{box.maxX, box.minY},
                                          Point{box.maxX, box.maxY}, Point{box.minX, box.maxY}};
    std::vector<Point> axes = {{1, 0}, {0, 1}};
    for (std::size_t i = 0; i < 4; ++i) {
        const Point& a = shape[i];
        const Point& b = shape[(i + 1) % 4];
        axes.push_back({a.y - b.y, b.x - a.x});
    }
    for (const Point& axis : axes) {
        auto span = [&](const std::array<Point, 4>& points) {
            double low = 1e300;
            double high = -1e300;
            for (const Point& p : points) {
                const double along = p.x * axis.x + p.y * axis.y;
                low = std::min(low, along);
                high = std::max(high, along);
            }
            return std::pair{low, high};
        };
        const auto [lowA, highA] = span(shape);
        const auto [lowB, highB] = span(upright);
        if (highA < lowB || highB < lowA) return false;
    }
    return true;
}

// Where an origin's caption stands: left of the origin, or below, above or right of it, the first
// of these that keeps clear of the text's own box.
struct CaptionPlace {
    Box box;             // on the page
    Point baseline;      // the text's anchor, on the page
    const char* anchor;  // SVG text-anchor
};

CaptionPlace PlaceCaption(const simhost::ArtSpec& art, const std::string& caption)
{
    const TextMatrix& m = art.textPath->matrix;
    const double w = TextWidth(caption, kCaptionSize);
    const double ascent = 0.76 * kCaptionSize;
    const double descent = 0.24 * kCaptionSize;
    struct Candidate {
        double x, y, left;  // baseline anchor, and where the caption starts relative to it
        const char* anchor;
    };
    const Candidate candidates[] = {
        {m.tx - 6, m.ty - 4, -w, "end"},
        {m.tx, m.ty - 6 - ascent, -w / 2, "middle"},
        {m.tx, m.ty + 6 + descent, -w / 2, "middle"},
        {m.tx + 6, m.ty - 4, 0, "start"},
    };
    const std::array<Point, 4> text = Corners(art);
    CaptionPlace place{};
    for (const Candidate& c : candidates) {
        place.box = Box{};
        place.box.Add(c.x + c.left, c.y - descent);
        place.box.Add(c.x + c.left + w, c.y + ascent);
        place.baseline = {c.x, c.y};
        place.anchor = c.anchor;
        if (!Overlaps(text, place.box)) break;
    }
    return place;
}

const std::string* Caption(const Panel& panel, const simhost::ArtSpec& art)
{
    auto caption = panel.captions.find(art.id);
    if (caption != panel.captions.end()) return &caption->second;
    return panel.idCaptions ? &art.id : nullptr;
}

// The page-space box of everything drawn in a panel, captions included.
Box PanelBox(const Panel& panel)
{
    Box box;
    for (const simhost::ArtSpec& art : panel.objects) {
        if (!Drawn(art)) continue;
        for (const Point& corner : Corners(art)) box.Add(corner.x, corner.y);
        if (const std::string* caption = Caption(panel, art)) box.Add(PlaceCaption(art, *caption).box);
    }
    if (box.Empty()) box.Add(0, 0);
    return box;
}

// What the colours and strokes mean, one entry a line under the panels.
void WriteLegend(std::ostream& svg, double left, double top)
{
    struct Entry {
        const char* mark;
        const char* meaning;
    };
    const Entry entries[] = {
        {R"(<rect x="0" y="-9" width="24" height="12" fill="none" stroke="#1f5fbf"/>)", "a selected text's box"},
        {R"(<rect x="0" y="-9" width="24" height="12" fill="none" stroke="#888888"/>)", "a text that is not selected"},
        {R"(<rect x="0" y="-9" width="24" height="12" fill="none" stroke="#888888" stroke-dasharray="2 2"/>)",
         "a text whose path has a child (not turned; the command deselects it)"},
        {R"(<line x1="0" y1="0" x2="24" y2="0" stroke="#d04020" stroke-width="0.8"/>)", "its baseline"},
        {R"(<circle cx="0" cy="0" r="2" fill="#d04020"/>)",
         "its origin, named beside it; y points up, positive angles turn clockwise"},
    };
    double y = top;
    for (const Entry& entry : entries) {
        svg << "<g transform=\"translate(" << Number(left) << " " << Number(y) << ")\">" << entry.mark
            << "<text x=\"32\" y=\"2\" font-size=\"11\" fill=\"#333333\">" << entry.meaning << "</text></g>\n";
        y += 18;
    }
}

constexpr double kLegendHeight = 5 * 18;

// How texts and origins are drawn: each text's box (blue when selected, grey when not, dashed when
// its path has a child), its baseline, its text; each origin's dot and caption.
constexpr const char* kDocumentStyle =
    ".t rect{fill:none;stroke-width:0.5}.t line{stroke:#d04020;stroke-width:0.8}.t text{font-size:12px}"
    ".on rect{stroke:#1f5fbf}.on text{fill:#1f5fbf}.off rect{stroke:#888888}.off text{fill:#888888}"
    ".child rect{stroke-dasharray:2 2}.o circle{fill:#d04020}.o text{font-size:10px;text-anchor:end;fill:#333333}";

// A panel's title, in bold at 16: DejaVu Sans Bold is at most a tenth wider than the book face.
constexpr double kTitleSize = 16;
double TitleWidth(const std::string& title) { return TextWidth(title, kTitleSize) * 1.1; }

// The line for an object the picture does not draw, and its width at 11.
std::string ListedLine(const simhost::ArtSpec& art)
{
    std::string what = art.type == simhost::kTextArt ? "text without a path" : KindName(art.type);
    return art.id + ": " + what + (art.selected ? ", selected" : ", not selected");
}
constexpr double kListSize = 11;

}  // namespace

void WriteDocumentSvg(std::ostream& svg, const std::vector<Panel>& panels)
{
    // One box for every panel, so that a page point stands at the same place in each of them.
    Box box;
    for (const Panel& panel : panels) box.Add(PanelBox(panel));
    const double panelWidth = box.maxX - box.minX;
    // Each panel is as wide as its drawing, its title and its list of objects not drawn.
    std::vector<double> slots;
    for (const Panel& panel : panels) {
        double slot = std::max(panelWidth, TitleWidth(panel.title));
        for (const simhost::ArtSpec& art : panel.objects)
            if (!Drawn(art)) slot = std::max(slot, TextWidth(ListedLine(art), kListSize));
        slots.push_back(slot);
    }
    double width = kPanelMargin;
    for (double slot : slots) width += slot + kPanelMargin;
    const double height = box.maxY - box.minY;
    std::size_t listed = 0;
    for (const Panel& panel : panels) {
        listed = std::max<std::size_t>(
            listed, static_cast<std::size_t>(std::count_if(panel.objects.begin(), panel.objects.end(),
                                                           [](const simhost::ArtSpec& s) { return !Drawn(s); })));
    }
    width = std::max(width, 520.0);  // room for the legend
    const double top = 50;
    const double listTop = top + height + 40;
    const double legendTop = listTop + 18.0 * static_cast<double>(listed) + 20;
    const double totalHeight = legendTop + kLegendHeight + 10;

    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(width) << "\" height=\""
        << Number(totalHeight) << "\" viewBox=\"0 0 " << Number(width) << " " << Number(totalHeight)
        << "\" font-family=\"sans-serif\">\n"
        << "<style>" << kDocumentStyle << "</style>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    double left = kPanelMargin;
    for (std::size_t p = 0; p < panels.size(); ++p) {
        const Panel& panel = panels[p];
        // Page coordinates (y up) to the picture's (y down).
        const double ox = left - box.minX;
        const double oy = top + box.maxY;
        // Its length set, the title takes the width it was given in any renderer, whatever font stands in.
        svg << "<g>\n<text x=\"" << Number(left) << "\" y=\"30\" font-size=\"" << Number(kTitleSize)
            << "\" font-weight=\"bold\" textLength=\"" << Number(TitleWidth(panel.title))
            << "\" lengthAdjust=\"spacingAndGlyphs\">" << Escape(panel.title) << "</text>\n";
        svg << "<g transform=\"translate(" << Number(ox) << " " << Number(oy) << ") scale(1 -1)\">\n";
        Element element;
        for (const simhost::ArtSpec& art : panel.objects) {
            if (!Drawn(art)) continue;
            const TextMatrix& m = art.textPath->matrix;
            const double textWidth = TextWidth(art);
            element << "<g class=\"t " << (art.selected ? "on" : "off") << (art.textPath->hasChild ? " child" : "")
                    << "\" transform=\"matrix(" << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.tx << " "
                    << m.ty << ")\"><rect y=\"-4\" width=\"" << textWidth << "\" height=\"" << kFontSize + 4
                    << "\"/><line x2=\"" << textWidth << "\"/><text transform=\"scale(1 -1)\" textLength=\""
                    << textWidth << "\" lengthAdjust=\"spacingAndGlyphs\">";
            element.Escaped(Shown(art)) << "</text></g>\n";
            element.WriteTo(svg);
        }
        svg << "</g>\n<g class=\"o\">\n";
        for (const simhost::ArtSpec& art : panel.objects) {
            const std::string* caption = Drawn(art) ? Caption(panel, art) : nullptr;
            if (caption == nullptr) continue;
            const TextMatrix& m = art.textPath->matrix;
            const CaptionPlace place = PlaceCaption(art, *caption);
            element << "<circle cx=\"" << ox + m.tx << "\" cy=\"" << oy - m.ty << "\" r=\"2\"/><text x=\""
                    << ox + place.baseline.x << "\" y=\"" << oy - place.baseline.y << "\"";
            if (std::string_view(place.anchor) != "end") element << " text-anchor=\"" << place.anchor << "\"";
            element << " textLength=\"" << TextWidth(*caption, kCaptionSize) << "\" lengthAdjust=\"spacingAndGlyphs\">";
            element.Escaped(*caption) << "</text>\n";
            element.WriteTo(svg);
        }
        svg << "</g>\n";
        double y = listTop;
        for (const simhost::ArtSpec& art : panel.objects) {
            if (Drawn(art)) continue;
            const std::string line = ListedLine(art);
            svg << "<text x=\"" << Number(left) << "\" y=\"" << Number(y) << "\" font-size=\"" << Number(kListSize)
                << "\" fill=\"" << (art.selected ? "#1f5fbf" : "#888888") << "\" textLength=\""
                << Number(TextWidth(line, kListSize)) << "\" lengthAdjust=\"spacingAndGlyphs\">" << Escape(line)
                << "</text>\n";
            y += 18;
        }
        svg << "</g>\n";
        left += slots[p] + kPanelMargin;
    }
    WriteLegend(svg, kPanelMargin, legendTop);
    svg << "</svg>\n";
}

namespace {

double PixelsX(int units) { return units * 6.0 / 4.0; }
double PixelsY(int units) { return units * 13.0 / 8.0; }

// Draws a 24-bit bitmap as runs of same-coloured pixels.
void DrawBitmap(std::ostream& svg, const std::vector<uint8_t>& bmp, double x, double y, double w, double h)
{
    if (bmp.size() < 40) return;
    auto u32 = [&](std::size_t at) {
        return static_cast<uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
    };
    auto width = static_cast<int32_t>(u32(4));
    auto height = static_cast<int32_t>(u32(8));
    uint16_t bits = static_cast<uint16_t>(bmp[14] | bmp[15] << 8);
    std::size_t header = u32(0);
    if (bits != 24 || width <= 0 || height == 0 || width > 4096 || std::abs(height) > 4096) return;
    std::size_t rows = static_cast<std::size_t>(std::abs(height));
    std::size_t columns = static_cast<std::size_t>(width);
    std::size_t stride = (columns * 3 + 3) & ~std::size_t{3};
    if (header > bmp.size() || (bmp.size() - header) / stride < rows) return;
    // A static picture shows the bitmap at its own size, clipped to the control.
    svg << "<svg x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" width=\"" << Number(w) << "\" height=\""
        << Number(h) << "\" overflow=\"hidden\">";
    for (std::size_t row = 0; row < rows; ++row) {
        std::size_t source = height > 0 ? rows - 1 - row : row;
        const uint8_t* line = bmp.data() + header + source * stride;
        std::size_t start = 0;
        for (std::size_t column = 1; column <= columns; ++column) {
            bool same = column < columns && std::equal(line + column * 3, line + column * 3 + 3, line + start * 3);
            if (same) continue;
            char colour[8];
            (void)std::snprintf(colour, sizeof colour, "#%02x%02x%02x", line[start * 3 + 2], line[start * 3 + 1],
                                line[start * 3]);
            if (std::string(colour) != "#ffffff") {
                svg << "<rect x=\"" << start << "\" y=\"" << row << "\" width=\"" << column - start
                    << "\" height=\"1\" fill=\"" << colour << "\"/>";
            }
            start = column;
        }
    }
    svg << "</svg>";
}

}  // namespace

void WriteDialogSvg(std::ostream& svg, const simhost::ShownDialog& dialog,
                    const std::optional<std::vector<uint8_t>>& picture)
{
    const simhost::DialogTemplate& layout = dialog.layout;
    const double caption = 22;
    const double border = 3;
    const double width = PixelsX(layout.cx) + 2 * border;
    const double height = PixelsY(layout.cy) + caption + 2 * border;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(width) << "\" height=\"" << Number(height)
        << "\" viewBox=\"0 0 " << Number(width) << " " << Number(height)
        << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#d4d0c8\" stroke=\"#404040\"/>\n"
        << "<rect x=\"" << border << "\" y=\"" << border << "\" width=\"" << Number(width - 2 * border)
        << "\" height=\"" << Number(caption - border) << "\" fill=\"#0a246a\"/>\n"
        << "<text x=\"" << border + 5 << "\" y=\"" << Number(caption - 6) << "\" fill=\"white\" font-weight=\"bold\">"
        << EscapeAnsi(layout.caption) << "</text>\n";
    const double ox = border;
    const double oy = caption + border;
    for (std::size_t i = 0; i < layout.items.size() && i < dialog.items.size(); ++i) {
        const simhost::DialogItemTemplate& item = layout.items[i];
        const std::string& text = dialog.items[i].text;
        double x = ox + PixelsX(item.x);
        double y = oy + PixelsY(item.y);
        double w = PixelsX(item.cx);
        double h = PixelsY(item.cy);
        uint32_t kind = item.style & 0x1F;
        if (item.className == "Button") {
            svg << "<rect x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" width=\"" << Number(w) << "\" height=\""
                << Number(h) << "\" fill=\"#d4d0c8\" stroke=\"black\" stroke-width=\"" << ((kind == 1) ? 2 : 1)
                << "\"/>"
                << "<text x=\"" << Number(x + w / 2) << "\" y=\"" << Number(y + h / 2 + 4)
                << "\" text-anchor=\"middle\">" << EscapeAnsi(text) << "</text>\n";
        } else if (item.className == "Static" && kind == 0x7) {
            svg << "<rect x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" width=\"" << Number(w) << "\" height=\""
                << Number(h) << "\" fill=\"none\" stroke=\"black\"/>\n";
        } else if (item.className == "Static" && kind == 0xE) {
            if (picture) DrawBitmap(svg, *picture, x, y, w, h);
            svg << "\n";
        } else {
            // Static text: one line per carriage return or newline.
            std::istringstream lines(text);
            std::string line;
            double lineY = y + 11;
            while (std::getline(lines, line, '\r')) {
                std::istringstream parts(line);
                std::string part;
                bool any = false;
                while (std::getline(parts, part, '\n')) {
                    svg << "<text x=\"" << Number(x) << "\" y=\"" << Number(lineY) << "\">" << EscapeAnsi(part)
                        << "</text>\n";
                    lineY += 13;
                    any = true;
                }
                if (!any) lineY += 13;
            }
        }
    }
    svg << "</svg>\n";
}

}  // namespace slewline_host
