// svg_plot: the axes span whole decades around the points; a grid line and a
// label at each decade; series take their colour from a fixed palette.
#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace suite {
namespace {

// Turns series of points into one SVG string, with both axes logarithmic. A first pass over the
// points finds their range, which is widened to whole powers of ten; px and py then map data
// values to pixels inside the plot frame. The grid goes in first, then the frame and axis labels,
// then each series with its markers and legend entry, because SVG paints later elements over
// earlier ones.
const char* const kPalette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
                                "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#393b79", "#637939"};
// The plot area ends at x = 80 + 560 = 640, which leaves the remaining 340 pixels of width for the
// legend.
constexpr int kWidth = 980, kHeight = 560, kLeft = 80, kTop = 40, kPlotW = 560, kPlotH = 440;

// Works one character at a time, so the ampersand of an inserted entity is not escaped again.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// Exponents 0 to 3 print as 1, 10, 100 and 1000; others keep the short form, such as 1e4 or 1e-1.
std::string decade(int e) {
  char b[32];
  if (e >= 0 && e <= 3) std::snprintf(b, sizeof b, "%g", std::pow(10.0, e));
  else std::snprintf(b, sizeof b, "1e%d", e);
  return b;
}

}  // namespace

std::string svg_plot(const std::string& title, const std::string& x_label, const std::string& y_label,
                     const std::vector<Series>& series) {
  double x_lo = 1e300, x_hi = 0, y_lo = 1e300, y_hi = 0;
  for (const Series& s : series)
    for (auto [x, y] : s.points) {
      // Zero and negative values have no logarithm, so they must not reach the range.
      if (x <= 0 || y <= 0) continue;
      x_lo = std::min(x_lo, x), x_hi = std::max(x_hi, x), y_lo = std::min(y_lo, y), y_hi = std::max(y_hi, y);
    }
  // x_hi still 0 means no point was usable; one decade on each axis keeps the logarithms below
  // finite.
  if (x_hi == 0) x_lo = 1, x_hi = 10, y_lo = 1, y_hi = 10;
  // At least one decade is kept, or px would divide by zero: a lone x of 10000 gives floor 4 and
  // ceil 4, so ex1 becomes 5.
  const int ex0 = int(std::floor(std::log10(x_lo))), ex1 = std::max(ex0 + 1, int(std::ceil(std::log10(x_hi))));
  const int ey0 = int(std::floor(std::log10(y_lo))), ey1 = std::max(ey0 + 1, int(std::ceil(std::log10(y_hi))));
  // With decades 4 to 6, x = 100000 lands at 80 + 560 * 1 / 2 = 360.
  auto px = [&](double x) { return kLeft + kPlotW * (std::log10(x) - ex0) / (ex1 - ex0); };
  // SVG's y grows downward, so the lowest decade sits at 480 and the highest at 40.
  auto py = [&](double y) { return kTop + kPlotH - kPlotH * (std::log10(y) - ey0) / (ey1 - ey0); };
  std::string o = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
                  std::to_string(kHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  o += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  o += "<text x=\"" + std::to_string(kLeft) + "\" y=\"24\" font-size=\"15\">" + escaped(title) + "</text>\n";
  for (int e = ex0; e <= ex1; ++e) {
    const std::string x = num(px(std::pow(10.0, e)));
    o += "<line x1=\"" + x + "\" y1=\"" + std::to_string(kTop) + "\" x2=\"" + x + "\" y2=\"" +
         std::to_string(kTop + kPlotH) + "\" stroke=\"#ddd\"/>\n";
    o += "<text x=\"" + x + "\" y=\"" + std::to_string(kTop + kPlotH + 16) + "\" text-anchor=\"middle\">" +
         decade(e) + "</text>\n";
  }
  for (int e = ey0; e <= ey1; ++e) {
    const std::string y = num(py(std::pow(10.0, e)));
    o += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + y + "\" x2=\"" + std::to_string(kLeft + kPlotW) +
         "\" y2=\"" + y + "\" stroke=\"#ddd\"/>\n";
    o += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + y + "\" text-anchor=\"end\" dy=\"4\">" + decade(e) +
         "</text>\n";
  }
  o += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
       std::to_string(kPlotW) + "\" height=\"" + std::to_string(kPlotH) + "\" fill=\"none\" stroke=\"black\"/>\n";
  o += "<text x=\"" + std::to_string(kLeft + kPlotW / 2) + "\" y=\"" + std::to_string(kTop + kPlotH + 36) +
       "\" text-anchor=\"middle\">" + escaped(x_label) + "</text>\n";
  o += "<text transform=\"translate(20," + std::to_string(kTop + kPlotH / 2) +
       ") rotate(-90)\" text-anchor=\"middle\">" + escaped(y_label) + "</text>\n";
  for (size_t i = 0; i < series.size(); ++i) {
    const Series& s = series[i];
    // Groups past the twelfth wrap round, so group 12 gets the colour of group 0.
    const std::string colour = kPalette[size_t(s.group) % (sizeof kPalette / sizeof kPalette[0])];
    const std::string dash = s.dashed ? " stroke-dasharray=\"6,4\"" : "";
    std::string points;
    for (auto [x, y] : s.points)
      if (x > 0 && y > 0) points += num(px(x)) + "," + num(py(y)) + " ";
    o += "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"" + dash + " points=\"" + points +
         "\"/>\n";
    for (auto [x, y] : s.points)
      if (x > 0 && y > 0)
        o += "<circle cx=\"" + num(px(x)) + "\" cy=\"" + num(py(y)) + "\" r=\"3\" fill=\"" + colour + "\"/>\n";
    // One legend row per series, 16 pixels apart, in the order given.
    const int ly = kTop + 10 + 16 * int(i);
    const int lx = kLeft + kPlotW + 20;
    o += "<line x1=\"" + std::to_string(lx) + "\" y1=\"" + std::to_string(ly) + "\" x2=\"" + std::to_string(lx + 24) +
         "\" y2=\"" + std::to_string(ly) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"" + dash + "/>\n";
    o += "<text x=\"" + std::to_string(lx + 30) + "\" y=\"" + std::to_string(ly + 4) + "\">" + escaped(s.name) +
         "</text>\n";
  }
  o += "</svg>\n";
  return o;
}

}  // namespace suite
