// One row of the profile manager: a check box whose text (the profile's file name) stands at the
// left end and whose box stands at the right end, so the names line up under "Profiles" and the
// boxes under "Selected".
#pragma once

#include <QCheckBox>

class ProfileRow : public QCheckBox {
  Q_OBJECT

 public:
  ProfileRow(const QString& file_name, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The whole row toggles the box, the name at its left end included.
  bool hitButton(const QPoint& pos) const override;
};
