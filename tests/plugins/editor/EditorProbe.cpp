// Where the editor puts things in its window, for the tests that drive it
// with xdotool: the editor's own layout at a window size and scale factor,
// in window pixels.
//
//   quorbel_editor_probe WIDTH HEIGHT SCALE RATE handle BAND   -> "X Y" of the band's handle (default settings)
//   quorbel_editor_probe WIDTH HEIGHT SCALE RATE point HZ DB   -> "X Y" of that point of the plot
//   quorbel_editor_probe WIDTH HEIGHT SCALE RATE pixels-per-db -> window pixels per dB at the default ±24 dB
//   quorbel_editor_probe WIDTH HEIGHT SCALE RATE control NAME [BAND] -> "X Y" of a control's centre
//     (NAME: on, channel, shape, range, bypass, clip)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugins/editor/BandHandles.h"
#include "plugins/editor/EditorLayout.h"

using namespace quorbel::plugins::editor;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: quorbel_editor_probe WIDTH HEIGHT SCALE RATE (handle BAND | point HZ DB | pixels-per-db | control NAME [BAND])\n");
    return 2;
}

void print(double scale, double x, double y) { std::printf("%.0f %.0f\n", x * scale, y * scale); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6) return usage();
    const double scale = std::atof(argv[3]);
    const double rate = std::atof(argv[4]);
    if (!(scale > 0.0) || !(rate > 0.0)) return usage();
    const EditorLayout layout = layoutFor(std::atof(argv[1]) / scale, std::atof(argv[2]) / scale);
    const PlotGeometry plot(layout.plot, rate / 2.0, 24.0);
    const std::string query = argv[5];
    if (query == "handle" && argc == 7) {
        const int band = std::atoi(argv[6]);
        if (band < 1 || band > kBandCount) return usage();
        const Point p = handlePosition(EditorValues::defaults(), band, plot);
        print(scale, p.x, p.y);
    } else if (query == "point" && argc == 8) {
        print(scale, plot.xOfHz(std::atof(argv[6])), plot.yOfDb(std::atof(argv[7])));
    } else if (query == "pixels-per-db" && argc == 6) {
        std::printf("%.9g\n", scale * layout.plot.height / 48.0);
    } else if (query == "control" && argc >= 7) {
        const std::string name = argv[6];
        const int band = argc == 8 ? std::atoi(argv[7]) : 0;
        Rect r;
        if (name == "range") r = layout.rangeButton;
        else if (name == "bypass") r = layout.bypassButton;
        else if (name == "clip") r = layout.clipLight;
        else if (band >= 1 && band <= kBandCount) {
            const BandPanel& panel = layout.bands[static_cast<std::size_t>(band - 1)];
            if (name == "on") r = panel.onButton;
            else if (name == "channel") r = panel.channelButton;
            else if (name == "shape") r = panel.shapeButton;
            else return usage();
        } else {
            return usage();
        }
        print(scale, r.x + r.width / 2.0, r.y + r.height / 2.0);
    } else {
        return usage();
    }
    return 0;
}
