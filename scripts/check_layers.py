#!/usr/bin/env python3
"""Keeps the folders layered: a file includes only its own folder and the folders below it.

Usage: check_layers.py [--graph] [ROOT]

Reads the #include lines of every C and C++ file in the layer folders under ROOT (default: the
tree this script sits in). Exits 1, naming each file and line, when an include reaches a higher
layer or a folder that is not a layer, when a core file includes a Qt header, or when a client/
file includes a widget (a widget header of platform/ or of Qt); 0 otherwise.
--graph prints the include counts between folders instead of checking.
"""

import re
import sys
from collections import Counter
from pathlib import Path

# The one place the order is written: lowest first. The first CORE_LAYERS build without Qt.
LAYERS = ["containers", "base", "config", "net", "irc",
          "resources", "platform", "client", "ui", "app"]
CORE_LAYERS = 5

# The session layer (client/) drives the screens only through the interface they implement
# (client/screens.h), so that it can run, and be tested, with no widget behind it. Of platform/ it
# may use only what has no window: the services below (LEDs, notification bubbles, sounds,
# starting a process, opening a link, the one-instance lock, the application-wide wait cursor and
# hold on repaints)
# and the text helpers that decide what a line says rather than how a widget draws it. Every other
# platform/ header is a widget or part of one (the message view's text and layout, message boxes,
# dialogs, accessibility of our controls), and so is any header a new file of platform/ adds until
# it is listed here.
CLIENT_PLATFORM_HEADERS = {
    # services
    "platform/led.h", "platform/notification.h", "platform/sound.h", "platform/process.h",
    "platform/shell_open.h", "platform/single_instance.h", "platform/wait_cursor.h",
    "platform/paint_hold.h",
    # text helpers
    "platform/ascii_case.h", "platform/irc_format.h", "platform/link_scan.h",
    "platform/list_order.h", "platform/readable_colour.h", "platform/shown_text.h",
    "platform/text_isolation.h", "platform/text_style.h",
}

# The class headers of Qt's QtWidgets module (Qt 6.4); <QtWidgets> and <QtWidgets/...> count too.
QT_WIDGET_HEADERS = set("""
    QAbstractButton QAbstractGraphicsShapeItem QAbstractItemDelegate QAbstractItemView
    QAbstractScrollArea QAbstractSlider QAbstractSpinBox QAccessibleWidget QApplication
    QBoxLayout QButtonGroup QCalendarWidget QCheckBox QColorDialog QColormap QColumnView
    QComboBox QCommandLinkButton QCommonStyle QCompleter QDataWidgetMapper QDateEdit
    QDateTimeEdit QDial QDialog QDialogButtonBox QDockWidget QDoubleSpinBox QErrorMessage
    QFileDialog QFileIconProvider QFocusFrame QFontComboBox QFontDialog QFormLayout QFrame
    QGesture QGestureEvent QGestureRecognizer QGraphicsAnchor QGraphicsAnchorLayout
    QGraphicsBlurEffect QGraphicsColorizeEffect QGraphicsDropShadowEffect QGraphicsEffect
    QGraphicsEllipseItem QGraphicsGridLayout QGraphicsItem QGraphicsItemAnimation
    QGraphicsItemGroup QGraphicsLayout QGraphicsLayoutItem QGraphicsLineItem
    QGraphicsLinearLayout QGraphicsObject QGraphicsOpacityEffect QGraphicsPathItem
    QGraphicsPixmapItem QGraphicsPolygonItem QGraphicsProxyWidget QGraphicsRectItem
    QGraphicsRotation QGraphicsScale QGraphicsScene QGraphicsSceneContextMenuEvent
    QGraphicsSceneDragDropEvent QGraphicsSceneEvent QGraphicsSceneHelpEvent
    QGraphicsSceneHoverEvent QGraphicsSceneMouseEvent QGraphicsSceneMoveEvent
    QGraphicsSceneResizeEvent QGraphicsSceneWheelEvent QGraphicsSimpleTextItem QGraphicsTextItem
    QGraphicsTransform QGraphicsView QGraphicsWidget QGridLayout QGroupBox QHBoxLayout
    QHeaderView QInputDialog QItemDelegate QItemEditorCreator QItemEditorCreatorBase
    QItemEditorFactory QKeySequenceEdit QLCDNumber QLabel QLayout QLayoutItem QLineEdit
    QListView QListWidget QListWidgetItem QMainWindow QMdiArea QMdiSubWindow QMenu QMenuBar
    QMessageBox QPanGesture QPinchGesture QPlainTextDocumentLayout QPlainTextEdit QProgressBar
    QProgressDialog QProxyStyle QPushButton QRadioButton QRubberBand QScrollArea QScrollBar
    QScroller QScrollerProperties QSizeGrip QSizePolicy QSlider QSpacerItem QSpinBox
    QSplashScreen QSplitter QSplitterHandle QStackedLayout QStackedWidget
    QStandardItemEditorCreator QStatusBar QStyle QStyleFactory QStyleHintReturn
    QStyleHintReturnMask QStyleHintReturnVariant QStyleOption QStyleOptionButton
    QStyleOptionComboBox QStyleOptionComplex QStyleOptionDockWidget QStyleOptionFocusRect
    QStyleOptionFrame QStyleOptionGraphicsItem QStyleOptionGroupBox QStyleOptionHeader
    QStyleOptionHeaderV2 QStyleOptionMenuItem QStyleOptionProgressBar QStyleOptionRubberBand
    QStyleOptionSizeGrip QStyleOptionSlider QStyleOptionSpinBox QStyleOptionTab
    QStyleOptionTabBarBase QStyleOptionTabWidgetFrame QStyleOptionTitleBar QStyleOptionToolBar
    QStyleOptionToolBox QStyleOptionToolButton QStyleOptionViewItem QStylePainter QStylePlugin
    QStyledItemDelegate QSwipeGesture QSystemTrayIcon QTabBar QTabWidget QTableView QTableWidget
    QTableWidgetItem QTableWidgetSelectionRange QTapAndHoldGesture QTapGesture QTextBrowser
    QTextEdit QTileRules QTimeEdit QToolBar QToolBox QToolButton QToolTip QTreeView QTreeWidget
    QTreeWidgetItem QTreeWidgetItemIterator QUndoView QVBoxLayout QWhatsThis QWidget
    QWidgetAction QWidgetData QWidgetItem QWidgetItemV2 QWizard QWizardPage
""".split())

SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cpp"}
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r'^\s*#\s*include\s*<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*)>')


def sources(root):
    for layer in LAYERS:
        folder = root / layer
        if folder.is_dir():
            for path in sorted(folder.rglob("*")):
                if path.suffix in SOURCE_SUFFIXES and path.is_file():
                    yield layer, path


def includes(path):
    """(line number, quoted target, angled Qt target) of each #include line."""
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        quoted = QUOTED.match(line)
        angled = ANGLED.match(line)
        if quoted or angled:
            yield number, quoted.group(1) if quoted else None, angled.group(1) if angled else None


def target_folder(target):
    """The folder an include names, or None for a file beside the includer."""
    return target.split("/", 1)[0] if "/" in target else None


def is_qt_widget_header(name):
    return name.startswith("QtWidgets") or name in QT_WIDGET_HEADERS


def client_widget_fault(where, quoted, qt):
    """What is wrong with an include of a client/ file that reaches a widget; None otherwise."""
    if qt is not None and is_qt_widget_header(qt):
        return f"client/ includes Qt's widget header <{qt}>"
    if quoted is not None and target_folder(quoted) == "platform" \
            and quoted not in CLIENT_PLATFORM_HEADERS:
        return f"client/ includes \"{quoted}\", a widget of platform/"
    return None


def faults(root):
    rank = {layer: i for i, layer in enumerate(LAYERS)}
    for layer, path in sources(root):
        where = path.relative_to(root)
        for number, quoted, qt in includes(path):
            if qt is not None and rank[layer] < CORE_LAYERS:
                yield f"{where}:{number}: the core ({layer}/) includes Qt's <{qt}>"
            if layer == "client" and (fault := client_widget_fault(where, quoted, qt)):
                yield f"{where}:{number}: {fault}"
            folder = target_folder(quoted) if quoted else None
            if folder is None:
                continue
            if folder not in rank:
                yield f"{where}:{number}: \"{quoted}\" is not in a layer folder"
            elif rank[folder] > rank[layer]:
                yield f"{where}:{number}: {layer}/ includes \"{quoted}\" of the higher {folder}/"


def graph(root):
    edges = Counter()
    for layer, path in sources(root):
        for _, quoted, _ in includes(path):
            folder = target_folder(quoted) if quoted else None
            if folder is not None and folder != layer:
                edges[layer, folder] += 1
    for layer in reversed(LAYERS):
        out = [f"{folder} {edges[layer, folder]}" for folder in reversed(LAYERS)
               if edges[layer, folder]]
        out += [f"{folder} {n}" for (src, folder), n in sorted(edges.items())
                if src == layer and folder not in LAYERS]
        if (root / layer).is_dir():
            print(f"{layer + '/':12} -> {', '.join(out) if out else '(nothing)'}")


def main(argv):
    show_graph = "--graph" in argv
    rest = [a for a in argv if a != "--graph"]
    root = Path(rest[0]) if rest else Path(__file__).resolve().parent.parent
    if show_graph:
        graph(root)
        return 0
    found = list(faults(root))
    for fault in found:
        print(fault, file=sys.stderr)
    if found:
        print(f"layers: {len(found)} include(s) break the layering (order: "
              f"{' < '.join(LAYERS)})", file=sys.stderr)
        return 1
    print(f"layers: every include follows {' < '.join(LAYERS)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
