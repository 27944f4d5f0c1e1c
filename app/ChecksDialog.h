// "Проверки…": the further checks to run after each check (the likely
// typo, speech density, timecodes in another form), the density limits and
// the frame rate of frame numbers.
#pragma once

#include <QDialog>
#include <cstdint>

#include "tavrik/checks.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace tavrik::app {

class ChecksDialog : public QDialog {
    Q_OBJECT
  public:
    ChecksDialog(const ExtraOptions& checks, std::int32_t frameRate, QWidget* parent = nullptr);

    // The choices as the controls hold them.
    ExtraOptions checks() const;
    std::int32_t frameRate() const;

  private:
    QCheckBox* typo_ = nullptr;
    QCheckBox* density_ = nullptr;
    QCheckBox* otherForm_ = nullptr;
    QDoubleSpinBox* maxCps_ = nullptr;
    QDoubleSpinBox* minCps_ = nullptr;
    QComboBox* frameRate_ = nullptr;
    ExtraOptions checks_;
};

}  // namespace tavrik::app
