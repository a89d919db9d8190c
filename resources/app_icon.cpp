#include "resources/app_icon.h"

#include <QImageReader>
#include <QPixmap>

#include "resources/resources.h"

// The resources sit in a static library, whose registration the linker would drop unless
// something calls it.
static void register_icon_resources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(resources);
    return true;
  }();
  (void)registered;
}

namespace {

// One rendering, read as PNG and nothing else: a reader left to detect the format asks every
// image plugin first (SVG, JPEG, GIF, ICO, loading them and their libraries) whether it is theirs.
QPixmap png_rendering(int size) {
  QImageReader reader(QStringLiteral(":/tarnwick/tarnwick-%1.png").arg(size), "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

}  // namespace

QIcon app_icon(int id) {
  register_icon_resources();
  if (!resource_icon_path(id)) return QIcon();
  // Renderings of the SVG rather than the SVG itself, which would load Qt's SVG module and its
  // icon engine for a mark shown at a few sizes: 0.6 MiB resident with the plugins above.
  QIcon icon;
  for (int size : {16, 32, 64}) icon.addPixmap(png_rendering(size));
  return icon;
}
