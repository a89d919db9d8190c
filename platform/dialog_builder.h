// Modal dialogs built from the dialog templates of resources/, with a small procedure interface.
//
// The builder creates every control of the template at its place in dialog units turned into
// pixels with the dialog font (average character width / 4 across, height / 8 down), widens the
// columns of labels whose text would not fit in that font (dialog_columns.h), and finds
// controls by their ids. The dialog hands what the user does to its procedure: set-up, commands
// (buttons and check boxes send their ids), closing, and the vertical scroll bar. Labels give
// the field on their right its accessible name. Use it from the window thread only.
#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QRect>

#include <vector>

#include "resources/resources.h"

class QFontMetrics;
class QScrollBar;
class QVBoxLayout;
class TemplateDialog;

// Scroll requests, as the scroll bar reports them to the procedure.
enum ScrollCode : int {
  SCROLL_LINE_UP = 0,
  SCROLL_LINE_DOWN = 1,
  SCROLL_PAGE_UP = 2,
  SCROLL_PAGE_DOWN = 3,
  SCROLL_THUMB_POSITION = 4,  // the thumb was let go at pos
  SCROLL_THUMB_TRACK = 5,     // the thumb is being dragged, now at pos
  SCROLL_TOP = 6,
  SCROLL_BOTTOM = 7,
  SCROLL_END = 8,  // a scroll action has ended
};

// What a dialog does with the user's actions. The procedure outlives the dialog's run.
class DialogProcedure {
public:
  virtual ~DialogProcedure() = default;
  // Once, after every control exists and before the dialog is shown.
  virtual void init(TemplateDialog& dialog) = 0;
  // A push button, check box or title-bar OK button with this id was pressed.
  virtual void command(TemplateDialog& dialog, int id) = 0;
  // The user closed the dialog (title-bar close button, Escape). The default ends it with 0.
  virtual void close(TemplateDialog& dialog);
  // The vertical scroll bar was used. The bar's position is the procedure's to set: nothing
  // moves unless the procedure calls setScrollPosition / scrollContent. The default ignores it.
  virtual void verticalScroll(TemplateDialog& dialog, int code, int pos);
};

class TemplateDialog : public QDialog {
  Q_OBJECT
public:
  // Builds every control of the template; the procedure's init runs from exec().
  TemplateDialog(const DialogTemplate& form, DialogProcedure& procedure, QWidget* parent);
  ~TemplateDialog() override;

  // The control with this id, or null. Labels and group boxes without an id are not found.
  QWidget* control(int id) const;
  template <typename Widget>
  Widget* controlAs(int id) const {
    return qobject_cast<Widget*>(control(id));
  }

  // Dialog units in pixels for this dialog's font.
  int unitsToPixelsX(int units) const;
  int unitsToPixelsY(int units) const;

  // Ends the modal run with this result (what run_template_dialog returns).
  void end(int result);

  // The vertical scroll bar (templates with DIALOG_VSCROLL only; else these do nothing).
  void setScrollRange(int minimum, int maximum);
  void setScrollPosition(int position);
  int scrollPosition() const;
  // Moves every control by dy pixels (down when positive); the bar stays where it is.
  void scrollContent(int dy);

  // Puts a bar (a soft-key bar) along the bottom of the dialog, below the controls.
  void setBottomBar(QWidget* bar);

  // Runs init, then the modal loop; returns the result given to end().
  int exec() override;
  // Runs init and shows the dialog without a modal loop: the window behind it stays usable.
  // end() then hides it; the dialog stays the caller's to delete.
  void showModeless();

  const DialogTemplate& form() const { return form_; }

protected:
  void reject() override;  // Escape and the close button go to the procedure
  void resizeEvent(QResizeEvent* event) override;

private:
  void createControls();
  void sizeDialog();
  void onScrollAction(int action);
  void placeAtCentre();
  void stretchControls();

  const DialogTemplate& form_;
  DialogProcedure& procedure_;
  QWidget* content_ = nullptr;
  QScrollBar* scroll_bar_ = nullptr;
  QVBoxLayout* outer_ = nullptr;
  QHash<int, QPointer<QWidget>> controls_;
  std::vector<QRect> template_rects_;  // each control's place at the template's size
  std::vector<QWidget*> widgets_;       // each control's widget, children of content_
  int average_char_width_ = 0;
  int char_height_ = 0;
  int extra_width_ = 0;  // what the labels' columns were widened by (dialog_columns.h)
};

// Dialog units to pixels for a font, as the handheld's dialog manager converts them: across by
// the average character width / 4, down by the character height / 8, rounded to the nearest.
int dialog_units_to_pixels_x(int units, const QFontMetrics& metrics);
int dialog_units_to_pixels_y(int units, const QFontMetrics& metrics);

// Builds dialog id over parent, runs it modally with the procedure and returns the result given
// to end(), or -1 when no dialog template has that id.
int run_template_dialog(int id, DialogProcedure& procedure, QWidget* parent);
