#include "resources/app_icon.h"

#include <QImageReader>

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
  if (QImageReader::supportedImageFormats().contains("svg")) return QIcon(QString::fromUtf8(path));
  QIcon icon;
  for (int size : {16, 32, 64})
    icon.addFile(QStringLiteral(":/tarnwick/tarnwick-%1.png").arg(size), QSize(size, size));
  return icon;
}
