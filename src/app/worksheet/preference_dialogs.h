#pragma once
// The preference dialogs: "Measurement Preferences" (MS_PREFERENCES, help 53261) and
// "System-Wide Preferences" (SY_PREFERENCES, help 53259). OK stores the fields into the
// settings; Cancel stores nothing.

#include <functional>

#include "app/worksheet/worksheet_dialogs.h"

namespace orvel {

class MeasurementPreferencesDialog : public HelpingDialog {
    Q_OBJECT
  public:
    MeasurementPreferencesDialog(Settings& settings, Prompter& prompter, QWidget* parent = nullptr);
    void accept() override;

    QRadioButton *degrees, *radians, *streamed, *individual;
    QCheckBox* retainCalibrations;  ///< kept hidden, as the setting has no behaviour
    QLineEdit* axisSampleFreq;
    QCheckBox* countLimitOff;

  private:
    Settings& settings_;
    Prompter& prompter_;
};

class SystemPreferencesDialog : public HelpingDialog {
    Q_OBJECT
  public:
    SystemPreferencesDialog(Settings& settings, QWidget* parent = nullptr);
    void accept() override;
    /// After OK: whether `WindowAutoTile` is on (the frame then tiles its windows).
    bool autoTileTurnedOn() const { return autoTileOn_; }

    QCheckBox *restoreSession, *keepDW, *noviceWarnings, *confirmModifications, *techSuppMode,
        *windowAutoTile, *openMultipleImages, *displayUnCal, *zoomResize;
    QRadioButton *black, *white;

  private:
    Settings& settings_;
    bool autoTileOn_ = false;
};

/// Runs preference dialog `kind` (1 measurement, 2 system) modally; returns true when OK
/// stored new values. `autoTile` (may be null) is set when OK left `WindowAutoTile` on;
/// `onHelp` gets the help context of F1 and the Help button.
bool ShowPreferences(int kind, Settings& settings, Prompter& prompter, QWidget* parent,
                     bool* autoTile = nullptr, const std::function<void(int)>& onHelp = {});

}  // namespace orvel
