#include "resources/app_icon.h"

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

QIcon app_icon(int id) {
  register_icon_resources();
  const char* path = resource_icon_path(id);
  if (!path) return QIcon();
  // Asking QImageReader which formats it reads would load every image plugin (JPEG, GIF, ICO
  // and their libraries, a quarter MiB resident) to answer; an icon that could not read the SVG
  // is null instead, and only the SVG's own engine is loaded.
  const QIcon scalable(QString::fromUtf8(path));
  if (!scalable.isNull()) return scalable;
  QIcon icon;
  for (int size : {16, 32, 64})
    icon.addFile(QStringLiteral(":/tarnwick/tarnwick-%1.png").arg(size), QSize(size, size));
  return icon;
}
