/*
 * Lets the user calibrate an image's coordinates and grey levels through two dialogs, typing
 * values or clicking points in the image. A Run function shows its dialog; OK checks the fields,
 * works on a copy of the image's calibration and stores it only if all went well. The Image button
 * instead saves the fields in MeasureState and closes with kPickResult, after which a
 * CalibrationPickTask collects points. Its callback writes them into that state and queues another
 * Run call, whose new dialog fills itself from there. State must therefore be saved before the
 * dialog closes.
 */
#include "app/measure/calibration_dialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "app/measure/calibration_pick.h"
#include "app/measure/measure_state.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "app/shell/undo_commands.h"
#include "core/base/field_checks.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/string_table.h"
#include "core/measure/intensity_calibration.h"
#include "core/worksheet/worksheet_ops.h"

namespace orvel {

namespace {

constexpr int kSpatialHelpContext = 58376;
constexpr int kIntensityHelpContext = 58377;
// Limit for the length and area unit fields; setMaxLength() also cuts text already in the field,
// so a longer stored unit is shortened as the dialog opens.
constexpr int kUnitChars = 18;
constexpr int kIntensityUnitChars = 17;
// Number of clicks the multiple-point mode asks for; reaching it brings a question before the
// levels go to the worksheet.
constexpr int kMaxIntensityPoints = 256;

// Three decimals is also the precision that survives a round trip, because accept() reads the
// field text back: 1.23456 is shown and reread as 1.235.
QString Fixed(double v) {
    return QString::asprintf("%.3f", v);
}

// On text that is not a number *out keeps its old value, so callers must look at the result before
// using it.
bool ReadDouble(const QLineEdit* e, double* out) {
    const auto v = ParseFieldReal(e->text().toStdString());
    if (!v) return false;
    *out = *v;
    return true;
}

// The range is checked before the cast because the cast alone would wrap: 40000 would turn into
// -25536. On failure *out is left as it was.
bool ReadInt16(const QLineEdit* e, int16_t* out) {
    const auto v = CheckIntegerInRange(e->text().toStdString(), std::numeric_limits<int16_t>::min(),
                                       std::numeric_limits<int16_t>::max());
    if (!v) return false;
    *out = static_cast<int16_t>(*v);
    return true;
}

// The field has no parent yet; it gets one, and with it an owner, when its layout is installed on
// a group box or dialog.
QLineEdit* Field(const QString& text = {}) {
    auto* e = new QLineEdit(text);
    e->setMinimumWidth(80);
    e->setMaximumWidth(110);
    return e;
}

// The focus is set after the message has been answered, and the text is selected so that typing
// replaces it. A null field gives the message alone.
void Refuse(Prompter& prompter, int id, QLineEdit* field) {
    MessageBoxById(prompter, id, kButtonOk | kIconWarning);
    if (field) {
        field->setFocus();
        field->selectAll();
    }
}

}  // namespace

// ---- Spatial calibration ----

SpatialCalibrationDialog::SpatialCalibrationDialog(FrameWindow& frame, ImageWindow& image,
                                                   MeasureState& state, QWidget* parent)
    : QDialog(parent),
      frame_(frame),
      image_(image),
      state_(state),
      cal_(image.record().calibration) {
    setObjectName("CALIB_MORPH");
    setWindowTitle("Spatial Calibration");

    modes_ = new QButtonGroup(this);
    auto* modeBox = new QGroupBox("Calibration Mode");
    auto* modeLayout = new QVBoxLayout(modeBox);
    // The mode constants serve as button ids, so checkedId() is the mode itself and needs no
    // translation.
    const std::pair<int, const char*> modes[] = {
        {kCalRaw, "&Raw Pixel Coordinates"},
        {kCalOnePoint, "&1 Point - Translation of Current Calibration"},
        {kCalTwoPoints, "&2 Point - Rescaling of Current Calibration"},
        {kCalThreePoints, "&3 Point - Calibration"}};
    for (const auto& [id, text] : modes) {
        auto* b = new QRadioButton(text);
        modes_->addButton(b, id);
        modeLayout->addWidget(b);
    }
    aspect_ = new QLabel;
    modeLayout->addWidget(aspect_);

    // One point: the old calibrated coordinates of the point and the wanted ones.
    double ox = 0, oy = 0;
    // pixel and calibrated are indexed by point first and by mode second: column 0 belongs to the
    // one-point mode, 1 to the two-point mode and 2 to the three-point mode. pixel[1][1] is thus
    // the second point of the two-point mode.
    CalibratePoint(cal_, cal_.pixel[0][0].x, cal_.pixel[0][0].y, &ox, &oy);
    oldX = Field(Fixed(ox));
    oldY = Field(Fixed(oy));
    newX = Field(Fixed(cal_.calibrated[0][0].x));
    newY = Field(Fixed(cal_.calibrated[0][0].y));
    auto* one = new QGroupBox("1 Point");
    auto* oneLayout = new QGridLayout(one);
    oneLayout->addWidget(new QLabel("Old Point X, Y:"), 0, 0);
    oneLayout->addWidget(oldX, 0, 1);
    oneLayout->addWidget(oldY, 0, 2);
    oneLayout->addWidget(new QLabel("New Coord. X, Y:"), 1, 0);
    oneLayout->addWidget(newX, 1, 1);
    oneLayout->addWidget(newY, 1, 2);

    // Old and new distance start out equal, so the user normally changes just the new one.
    const double dist = CalibratedDistance(cal_, cal_.pixel[0][1], cal_.pixel[1][1]);
    oldDistance = Field(Fixed(dist));
    newDistance = Field(Fixed(dist));
    auto* two = new QGroupBox("2 Points");
    auto* twoLayout = new QGridLayout(two);
    twoLayout->addWidget(new QLabel("Old Distance:"), 0, 0);
    twoLayout->addWidget(oldDistance, 0, 1);
    twoLayout->addWidget(new QLabel("New Distance:"), 1, 0);
    twoLayout->addWidget(newDistance, 1, 1);

    auto* three = new QGroupBox("3 Points");
    auto* threeLayout = new QGridLayout(three);
    threeLayout->addWidget(new QLabel("Uncalibrated x, y"), 0, 1, 1, 2);
    threeLayout->addWidget(new QLabel("Calibrated X, Y"), 0, 3, 1, 2);
    for (int i = 0; i < 3; ++i) {
        pixelX[i] = Field(QString::number(cal_.pixel[i][2].x));
        pixelY[i] = Field(QString::number(cal_.pixel[i][2].y));
        calX[i] = Field(Fixed(cal_.calibrated[i][2].x));
        calY[i] = Field(Fixed(cal_.calibrated[i][2].y));
        threeLayout->addWidget(new QLabel(QString("Point %1:").arg(i + 1)), i + 1, 0);
        threeLayout->addWidget(pixelX[i], i + 1, 1);
        threeLayout->addWidget(pixelY[i], i + 1, 2);
        threeLayout->addWidget(calX[i], i + 1, 3);
        threeLayout->addWidget(calY[i], i + 1, 4);
    }

    lengthUnit = Field(QString::fromStdString(cal_.lengthUnit));
    areaUnit = Field(QString::fromStdString(cal_.areaUnit));
    lengthUnit->setMaxLength(kUnitChars);
    areaUnit->setMaxLength(kUnitChars);
    auto* units = new QGroupBox("Units");
    auto* unitLayout = new QGridLayout(units);
    unitLayout->addWidget(new QLabel("X,Y and Distance Units:"), 0, 0);
    unitLayout->addWidget(lengthUnit, 0, 1);
    unitLayout->addWidget(new QLabel("Area Units:"), 1, 0);
    unitLayout->addWidget(areaUnit, 1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { frame_.ShowHelp(kSpatialHelpContext); });
    // An ActionRole button emits neither accepted nor rejected, so the dialog stays open until
    // PickFromImage() closes it itself.
    imageButton = buttons->addButton("&Image", QDialogButtonBox::ActionRole);
    imageButton->setObjectName("image");
    connect(imageButton, &QPushButton::clicked, this, &SpatialCalibrationDialog::PickFromImage);

    auto* layout = new QGridLayout(this);
    layout->addWidget(modeBox, 0, 0);
    layout->addWidget(one, 0, 1);
    layout->addWidget(two, 1, 0);
    layout->addWidget(units, 1, 1);
    layout->addWidget(three, 2, 0, 1, 2);
    layout->addWidget(buttons, 3, 0, 1, 2);

    // A stored mode outside the four known ones is shown as raw; otherwise no button would be
    // checked and mode() would return -1.
    SetMode(cal_.mode >= kCalRaw && cal_.mode <= kCalThreePoints ? int(cal_.mode) : int(kCalRaw));
    // The first text comes from the calibration in force. UpdateAspect() would not do here, since
    // it shows a ratio only in three-point mode. The format pads to nine characters and trimmed()
    // takes the padding off again.
    aspect_->setText("Aspect Ratio: " + QString::asprintf("%-9.3f", cal_.spatialOn
                                                                        ? cal_.aspect[1]
                                                                        : kDefaultAspectRatio)
                                            .trimmed());
    // Editing a group's field chooses its mode.
    for (QLineEdit* e : {oldX, oldY, newX, newY})
        connect(e, &QLineEdit::textEdited, this, [this] { Edited(kCalOnePoint); });
    // textEdited is emitted for typing but not for setText(), so refilling the fields of a
    // reopened dialog does not switch the mode.
    for (QLineEdit* e : {oldDistance, newDistance})
        connect(e, &QLineEdit::textEdited, this, [this] { Edited(kCalTwoPoints); });
    for (int i = 0; i < 3; ++i)
        for (QLineEdit* e : {pixelX[i], pixelY[i], calX[i], calY[i]})
            connect(e, &QLineEdit::textEdited, this, [this] { Edited(kCalThreePoints); });
    // idClicked reports user clicks only; code that changes the mode through SetMode() has to call
    // UpdateAspect() itself.
    connect(modes_, &QButtonGroup::idClicked, this, [this](int) { UpdateAspect(); });
    // idToggled also follows SetMode(), so the Image button is updated when typing in a field
    // changes the mode, not just on a click.
    connect(modes_, &QButtonGroup::idToggled, this,
            [this](int, bool) { imageButton->setEnabled(mode() != kCalRaw); });
    // SetMode() ran before the connection above existed, so the button's first state is set by
    // hand.
    imageButton->setEnabled(mode() != kCalRaw);

    // Back from calibration mode: the dialog as it was left, with the picked points.
    if (state_.spatialReopen) {
        // This must be a copy: the reset() that follows destroys the stored state. Emptying it
        // makes the restore happen once, and the next ordinary opening starts from the image's
        // calibration.
        const SpatialDialogState s = *state_.spatialReopen;
        state_.spatialReopen.reset();
        // Brings back the picked pixels as well. Those of the one- and two-point modes have no
        // field of their own and would be lost if only the texts were restored.
        cal_ = s.cal;
        const std::vector<QLineEdit*> all = fields();
        for (size_t i = 0; i < all.size() && i < s.fields.size(); ++i)
            all[i]->setText(QString::fromStdString(s.fields[i]));
        SetMode(s.mode);
        UpdateAspect();
    }
}

// The order is a contract: PickFromImage() saves the texts in it, the constructor restores them in
// it, and the kField constants and Field functions below index into it. Positions 0 to 3 are the
// one-point fields, 4 and 5 the distances, 6 to 17 three rows of four, and 18 and 19 the units. A
// field added in the middle shifts the positions after it.
std::vector<QLineEdit*> SpatialCalibrationDialog::fields() const {
    std::vector<QLineEdit*> all = {oldX, oldY, newX, newY, oldDistance, newDistance};
    for (int i = 0; i < 3; ++i) all.insert(all.end(), {pixelX[i], pixelY[i], calX[i], calY[i]});
    all.insert(all.end(), {lengthUnit, areaUnit});
    return all;
}

// Raw mode needs no points and is ignored. The fields are saved as plain text, so half-typed or
// invalid entries come back unchanged for correction.
void SpatialCalibrationDialog::PickFromImage() {
    if (mode() == kCalRaw) return;
    SpatialDialogState s;
    s.cal = cal_;
    s.mode = mode();
    for (const QLineEdit* e : fields()) s.fields.push_back(e->text().toStdString());
    // Must be set before done(): StartSpatialPicking() runs once the dialog has closed and returns
    // at once if there is no saved state.
    state_.spatialReopen = std::move(s);
    done(kPickResult);
}

int SpatialCalibrationDialog::mode() const {
    return modes_->checkedId();
}

// An id without a button is ignored and the selection stays. The group is exclusive, so checking
// one button releases the previous one.
void SpatialCalibrationDialog::SetMode(int mode) {
    if (QAbstractButton* b = modes_->button(mode)) b->setChecked(true);
}

QString SpatialCalibrationDialog::aspectText() const {
    return aspect_->text();
}

// The mode is set first because UpdateAspect() decides by mode() what to show.
void SpatialCalibrationDialog::Edited(int mode) {
    SetMode(mode);
    UpdateAspect();
}

void SpatialCalibrationDialog::UpdateAspect() {
    QString text;
    if (mode() != kCalThreePoints) {
        text = QString::fromStdString(MessageText(msg::NotApplicable));
    } else {
        // A trial run on a copy, made on each edit: cal_ stays untouched, and a field that cannot
        // be read or points that cannot be solved give the "unknown" text instead of a message
        // box.
        Calibration t = cal_;
        CalibrationEdit edit;
        QLineEdit* bad = nullptr;
        if (ReadFields(t, edit, &bad) == 0 && SolveThreePoint(t).ok())
            text = QString::asprintf("%-9.3f", t.aspect[1]).trimmed();
        else
            text = QString::fromStdString(MessageText(msg::Unknown));
    }
    aspect_->setText("Aspect Ratio: " + text);
}

// Returns 0 or the id of the message to show, with *bad set to the first field that failed. The
// fields of the one- and two-point groups are read only in their own mode, so bad text in an
// unselected group there does no harm. Values are written as they are parsed, so after a failure
// cal and edit may be half filled; callers pass copies they can throw away.
int SpatialCalibrationDialog::ReadFields(Calibration& cal, CalibrationEdit& edit,
                                         QLineEdit** bad) const {
    const int m = mode();
    auto real = [bad](QLineEdit* e, double* v) {
        if (ReadDouble(e, v)) return true;
        *bad = e;
        return false;
    };
    if (m == kCalOnePoint) {
        if (!real(newX, &edit.newPoint.x) || !real(newY, &edit.newPoint.y) ||
            !real(oldX, &edit.oldPoint.x) || !real(oldY, &edit.oldPoint.y))
            return msg::InvalidUserCoordinate;
    }
    if (m == kCalTwoPoints) {
        if (!real(newDistance, &edit.newDistance) || !real(oldDistance, &edit.oldDistance))
            return msg::InvalidDistance;
    }
    // The three-point table is read in every mode, because accept() solves it whatever the mode.
    for (int i = 0; i < 3; ++i) {
        if (!real(calX[i], &cal.calibrated[i][2].x) || !real(calY[i], &cal.calibrated[i][2].y))
            return msg::InvalidUserCoordinate;
    }
    for (int i = 0; i < 3; ++i) {
        // ReadInt16() does not record the failing field as the lambda does, so *bad is set here.
        if (!ReadInt16(pixelX[i], &cal.pixel[i][2].x)) {
            *bad = pixelX[i];
            return msg::InvalidHardwareCoordinate;
        }
        if (!ReadInt16(pixelY[i], &cal.pixel[i][2].y)) {
            *bad = pixelY[i];
            return msg::InvalidHardwareCoordinate;
        }
    }
    // Kept in the one-point column, from which the constructor fills the new coordinates.
    if (m == kCalOnePoint) cal.calibrated[0][0] = edit.newPoint;
    cal.lengthUnit = lengthUnit->text().toStdString();
    cal.areaUnit = areaUnit->text().toStdString();
    return 0;
}

// Each failed step returns before QDialog::accept(), so the dialog stays open with its fields and
// neither the image nor the measure state has been touched.
void SpatialCalibrationDialog::accept() {
    Prompter& prompter = frame_.prompter();
    Calibration cal = cal_;
    CalibrationEdit edit;
    QLineEdit* bad = nullptr;
    if (const int id = ReadFields(cal, edit, &bad)) {
        Refuse(prompter, id, bad);
        return;
    }
    // The typed three points must give a transform whatever the mode.
    Calibration solved = cal;
    // The solver writes its result into its argument, so it gets a separate copy;
    // ApplyCalibrationMode() must start from cal as it was read. The failure concerns the points
    // together, so the focus simply goes to the first of them.
    if (Status st = SolveThreePoint(solved); !st.ok()) {
        Refuse(prompter, st.id(), pixelX[0]);
        return;
    }
    if (Status st = ApplyCalibrationMode(cal, mode(), edit); !st.ok()) {
        ReportStatus(prompter, st);
        return;
    }
    StoreCalibration(image_.record(), cal);
    state_.SetupChanged(cal);
    QDialog::accept();
}

// ---- Spatial calibration mode ----

namespace {

// Positions in SpatialCalibrationDialog::fields().
constexpr int kFieldOldX = 0, kFieldOldY = 1, kFieldNewX = 2, kFieldNewY = 3;
constexpr int kFieldOldDistance = 4;
// Three-point rows start at 6 and take four positions each, in the order pixel x, pixel y,
// calibrated X, calibrated Y. For the third point, i = 2, that gives 14, 15, 16 and 17, just
// before the units at 18.
constexpr int FieldPixelX(int i) {
    return 6 + 4 * i;
}
constexpr int FieldPixelY(int i) {
    return 7 + 4 * i;
}
constexpr int FieldCalX(int i) {
    return 8 + 4 * i;
}
constexpr int FieldCalY(int i) {
    return 9 + 4 * i;
}

/// The raw format of a prompt (its numbers are filled in here, several at a time).
const char* PromptFormat(int id) {
    // A missing string becomes an empty format, since the result goes straight into printf-style
    // formatting, which must not get a null pointer.
    const char* text = LookupString(id);
    return text ? text : "";
}

// Coordinates beyond the 16-bit range stop at its edge instead of wrapping: 40000 becomes 32767.
CalPoint ToCalPoint(IntPoint p) {
    auto clamp = [](int v) {
        return static_cast<int16_t>(std::clamp<int>(v, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
    };
    return {clamp(p.x), clamp(p.y)};
}

/// The picked pixels go into the mode's pixel column; the one- and two-point modes also get
/// their old value under the calibration the dialog was opened with.
void ApplyPicked(SpatialDialogState& s, int wanted, const std::vector<IntPoint>& points) {
    // The smaller count guards both ends: surplus points are ignored, and missing ones leave their
    // entries as they were.
    const int n = std::min<int>(int(points.size()), wanted);
    // wanted - 1 is the mode's column, so the second click of the two-point mode lands in
    // pixel[1][1].
    for (int i = 0; i < n; ++i) s.cal.pixel[i][wanted - 1] = ToCalPoint(points[i]);
    if (wanted == 3) {
        for (int i = 0; i < n; ++i) {
            s.fields[FieldPixelX(i)] = std::to_string(s.cal.pixel[i][2].x);
            s.fields[FieldPixelY(i)] = std::to_string(s.cal.pixel[i][2].y);
        }
    } else if (wanted == 1 && n == 1) {
        // Only the old coordinates are replaced; the new ones keep what the user typed.
        double X = 0, Y = 0;
        CalibratePoint(s.cal, s.cal.pixel[0][0].x, s.cal.pixel[0][0].y, &X, &Y);
        s.fields[kFieldOldX] = Fixed(X).toStdString();
        s.fields[kFieldOldY] = Fixed(Y).toStdString();
    } else if (wanted == 2 && n == 2) {
        // Two clicks yield a single number, so this waits for both points. The new distance stays
        // as typed.
        s.fields[kFieldOldDistance] =
            Fixed(CalibratedDistance(s.cal, s.cal.pixel[0][1], s.cal.pixel[1][1])).toStdString();
    }
}

// Expects the state saved by PickFromImage(). It only starts the picking; the results arrive later
// through the done callback.
void StartSpatialPicking(FrameWindow& frame, ImageWindow& image, MeasureState& state) {
    if (!state.spatialReopen) return;
    const int wanted = state.spatialReopen->mode - kCalRaw;  // 1, 2 or 3 points
    if (wanted < 1 || wanted > 3) {
        state.spatialReopen.reset();
        return;
    }
    // The texts are copied because the prompt is called during picking, after this function has
    // returned. Text that is not a number shows as 0 in the prompt.
    const std::vector<std::string> typed = state.spatialReopen->fields;
    auto number = [typed](int field) { return ParseFieldReal(typed[field]).value_or(0.0); };
    // n counts points from 1, hence n - 1 for the row. The two-point mode shows no target
    // coordinates because it asks for a distance and not for positions.
    auto prompt = [wanted, number](int n, IntPoint p) {
        if (wanted == 2)
            return QString::asprintf(PromptFormat(msg::ClickCalibrationPointLocation), n, p.x, p.y);
        const int i = std::clamp(n - 1, 0, 2);
        const double X = wanted == 1 ? number(kFieldNewX) : number(FieldCalX(i));
        const double Y = wanted == 1 ? number(kFieldNewY) : number(FieldCalY(i));
        // The string table's formats must match these arguments in order and type: an integer, two
        // reals, then two integers. Nothing checks this at compile time.
        return QString::asprintf(PromptFormat(wanted == 1 ? msg::ClickCalibrationPointAt
                                                          : msg::ClickCalibrationPointAtUser),
                                 n, X, Y, p.x, p.y);
    };
    // The frame and the state are held by plain pointer and have to outlive the picking. The image
    // window may be closed meanwhile, and the QPointer then becomes null.
    FrameWindow* f = &frame;
    MeasureState* st = &state;
    QPointer<ImageWindow> window(&image);
    auto done = [f, st, window, wanted](bool accepted, const std::vector<IntPoint>& points) {
        // Without saved state this pick has been abandoned, so no dialog is reopened for it.
        if (!st->spatialReopen) return;
        // A cancelled pick changes nothing, but the dialog still comes back with the fields as
        // they were left.
        if (accepted) ApplyPicked(*st->spatialReopen, wanted, points);
        // Reopened once the mouse event that ended the mode has been handled.
        QTimer::singleShot(0, f, [f, st, window] {
            if (window) {
                // Reopened outside any command: the calibration it sets keeps its own step.
                const UndoScope undo(*f, *window, "Spatial Calibration");
                RunSpatialCalibration(*f, *window, *st);
            } else
                st->spatialReopen.reset();
        });
    };
    auto task = std::make_shared<CalibrationPickTask>(frame, image, wanted, prompt, done);
    // If picking does not start, the saved fields are dropped; otherwise the next opening, perhaps
    // for another image, would restore them.
    if (!CalibrationPickTask::Start(frame, task)) state.spatialReopen.reset();
}

}  // namespace

void RunSpatialCalibration(FrameWindow& frame, ImageWindow& image, MeasureState& state) {
    if (CalibrationPickTask::Active()) {
        // Points were being collected for a dialog that is opened anew: they are dropped.
        MessageBoxById(frame.prompter(), msg::Warning, kButtonOk | kIconWarning,
                       MessageText(msg::CalibrationCancelled));
        // Both steps are needed: the task must stop collecting, and the saved state must go so
        // that the new dialog starts from this image's calibration and not from the abandoned
        // fields.
        CalibrationPickTask::Drop();
        state.spatialReopen.reset();
    }
    SpatialCalibrationDialog dialog(frame, image, state, &frame);
    // OK and Cancel need nothing more here, as accept() has already stored the result. Picking
    // begins only after the dialog has closed, which leaves the image free for clicks.
    if (frame.RunDialog(dialog, kSpatialHelpContext) == SpatialCalibrationDialog::kPickResult)
        StartSpatialPicking(frame, image, state);
}

// ---- Intensity calibration ----

IntensityCalibrationDialog::IntensityCalibrationDialog(FrameWindow& frame, ImageWindow& image,
                                                       MeasureState& state, QWidget* parent)
    : QDialog(parent), frame_(frame), image_(image), state_(state) {
    setObjectName("CALIB_INTEN");
    setWindowTitle("Intensity Calibration");
    // Levels, values and columns come from the texts remembered in the measure state, not from the
    // image. The image supplies the unit and whether an intensity calibration is on.
    const IntensityDialogState& s = state_.intensity;
    const Calibration& cal = image_.record().calibration;

    kinds_ = new QButtonGroup(this);
    auto* kindBox = new QGroupBox("Calibration");
    auto* kindLayout = new QVBoxLayout(kindBox);
    // The ids 128, 129 and 130 are the kinds themselves. They are remembered in the state and
    // compared as plain numbers throughout the code below, so they have to change together.
    const std::pair<int, const char*> kinds[] = {{128, "&No Calibration (Pixel values)"},
                                                 {129, "&2 Points - Linear Remapping"},
                                                 {130, "&Multiple Points, Piecewise Linear"}};
    for (const auto& [id, text] : kinds) {
        auto* b = new QRadioButton(text);
        kinds_->addButton(b, id);
        kindLayout->addWidget(b);
    }

    level1 = Field(QString::fromStdString(s.level1));
    level2 = Field(QString::fromStdString(s.level2));
    // Calibrated values show three decimals, as they are stored; text that is not a number
    // stays as it was typed so it can be corrected.
    auto calibrated = [](const std::string& text) {
        const auto v = ParseFieldReal(text);
        return v ? Fixed(*v) : QString::fromStdString(text);
    };
    value1 = Field(calibrated(s.value1));
    value2 = Field(calibrated(s.value2));
    auto* two = new QGroupBox("2 Points");
    auto* twoLayout = new QGridLayout(two);
    twoLayout->addWidget(new QLabel("Uncalibrated"), 0, 1);
    twoLayout->addWidget(new QLabel("Calibrated"), 0, 2);
    twoLayout->addWidget(new QLabel("Intensity 1:"), 1, 0);
    twoLayout->addWidget(level1, 1, 1);
    twoLayout->addWidget(value1, 1, 2);
    twoLayout->addWidget(new QLabel("Intensity 2:"), 2, 0);
    twoLayout->addWidget(level2, 2, 1);
    twoLayout->addWidget(value2, 2, 2);

    pixelColumn = Field(QString::fromStdString(s.pixelColumn));
    userColumn = Field(QString::fromStdString(s.userColumn));
    auto* many = new QGroupBox("Multiple Points: worksheet columns");
    auto* manyLayout = new QGridLayout(many);
    manyLayout->addWidget(new QLabel("Uncalibrated Intensities:"), 0, 0);
    manyLayout->addWidget(pixelColumn, 0, 1);
    manyLayout->addWidget(new QLabel("Calibrated Intensities:"), 1, 0);
    manyLayout->addWidget(userColumn, 1, 1);

    unit = Field(QString::fromStdString(cal.intensityUnit));
    unit->setMaxLength(kIntensityUnitChars);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel("Units:"));
    unitRow->addWidget(unit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { frame_.ShowHelp(kIntensityHelpContext); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kindBox);
    layout->addWidget(two);
    layout->addWidget(many);
    layout->addLayout(unitRow);
    layout->addWidget(buttons);

    imageButton = buttons->addButton("&Image", QDialogButtonBox::ActionRole);
    imageButton->setObjectName("image");
    connect(imageButton, &QPushButton::clicked, this, &IntensityCalibrationDialog::PickFromImage);
    connect(kinds_, &QButtonGroup::idToggled, this,
            [this](int, bool) { imageButton->setEnabled(kind() != 128); });

    // The remembered kind is selected only if the image is calibrated or the dialog returns from
    // picking. If 129 was used last and an uncalibrated image is opened, 128 is selected while the
    // fields still show the remembered texts.
    SetKind(cal.intensityOn || state_.intensityReopen ? s.kind : 128);
    // Used up here, so that the next ordinary opening goes by the image's own flag again.
    state_.intensityReopen = false;
    imageButton->setEnabled(kind() != 128);
    // Typing in a group selects its kind; the unit field belongs to no kind and changes nothing.
    for (QLineEdit* e : {level1, level2, value1, value2})
        connect(e, &QLineEdit::textEdited, this, [this] { SetKind(129); });
    for (QLineEdit* e : {pixelColumn, userColumn})
        connect(e, &QLineEdit::textEdited, this, [this] { SetKind(130); });
}

int IntensityCalibrationDialog::kind() const {
    return kinds_->checkedId();
}

void IntensityCalibrationDialog::SetKind(int kind) {
    if (QAbstractButton* b = kinds_->button(kind)) b->setChecked(true);
}

void IntensityCalibrationDialog::PickFromImage() {
    if (kind() == 128) return;
    // Picked levels for the multiple-point kind go to a worksheet column, so the column has to be
    // valid before picking starts. The two-point kind needs no such check.
    if (kind() == 130) {
        const WorksheetAccess& sheet = state_.sheet();
        int column = -1;
        if (!CheckDialogColumn(pixelColumn->text().trimmed().toStdString(),
                               msg::InvalidPixelIntensityColumn, &column, sheet.columnCount())
                 .ok()) {
            Refuse(frame_.prompter(), msg::InvalidPixelIntensityColumn, pixelColumn);
            return;
        }
        const std::string caption = MessageText(msg::Calibration);
        // The question is asked only if the column already holds rows. Any answer but OK returns
        // to the column field with the dialog still open. Columns count from 0 in the code and
        // from 1 in messages.
        if (sheet.ColumnUsedRows(column) > 0 &&
            MessageBoxById(frame_.prompter(), msg::PixelIntensityColumnHasData,
                           kButtonsOkCancel | kIconWarning, column + 1,
                           caption.c_str()) != kAnswerOk) {
            pixelColumn->setFocus();
            pixelColumn->selectAll();
            return;
        }
    }
    // Must come before done(), because StartIntensityPicking() takes the kind and the column from
    // the remembered state.
    Remember();
    done(kPickResult);
}

// Keeps the trimmed texts and not parsed numbers, so unfinished entries survive a trip to the
// image. The unit is left out, as accept() puts it into the calibration.
void IntensityCalibrationDialog::Remember() {
    IntensityDialogState& s = state_.intensity;
    s.kind = kind();
    s.level1 = level1->text().trimmed().toStdString();
    s.level2 = level2->text().trimmed().toStdString();
    s.value1 = value1->text().trimmed().toStdString();
    s.value2 = value2->text().trimmed().toStdString();
    s.pixelColumn = pixelColumn->text().trimmed().toStdString();
    s.userColumn = userColumn->text().trimmed().toStdString();
}

void IntensityCalibrationDialog::accept() {
    Prompter& prompter = frame_.prompter();
    Calibration cal = image_.record().calibration;
    cal.intensityUnit = unit->text().toStdString();
    Status st;
    QLineEdit* focus = nullptr;
    if (kind() == 128) {
        // Turning the calibration off clears just this flag; the unit read above is still passed
        // on with the rest.
        cal.intensityOn = 0;
    } else if (kind() == 129) {
        // Both levels are parsed up front but reported in turn, so the focus goes to the first bad
        // field. The zeros from value_or() never reach the calibration, since a missing level
        // takes an earlier branch.
        const auto level1Value = ParseFieldInteger(level1->text().toStdString());
        const auto level2Value = ParseFieldInteger(level2->text().toStdString());
        const bool ok1 = level1Value.has_value(), ok2 = level2Value.has_value();
        const int g1 = level1Value.value_or(0), g2 = level2Value.value_or(0);
        double c1 = 0, c2 = 0;
        if (!ok1) {
            st = Status(msg::InvalidPixelIntensity);
            focus = level1;
        } else if (!ok2) {
            st = Status(msg::InvalidPixelIntensity);
            focus = level2;
        } else if (!ReadDouble(value1, &c1)) {
            st = Status(msg::InvalidUserIntensity);
            focus = value1;
        } else if (!ReadDouble(value2, &c2)) {
            st = Status(msg::InvalidUserIntensity);
            focus = value2;
        } else {
            st = TwoPointIntensityCalibration(cal, g1, c1, g2, c2);
            // The focus is chosen in advance and used only on failure: equal calibrated values
            // point to the second value, other errors to the second level.
            focus = st.id() == msg::SameUserIntensities ? value2 : level2;
        }
    } else {
        const WorksheetAccess& sheet = state_.sheet();
        int pc = -1, uc = -1;
        if (!CheckDialogColumn(pixelColumn->text().trimmed().toStdString(),
                               msg::InvalidPixelIntensityColumn, &pc, sheet.columnCount())
                 .ok()) {
            st = Status(msg::InvalidPixelIntensityColumn);
            focus = pixelColumn;
        } else if (!CheckDialogColumn(userColumn->text().trimmed().toStdString(),
                                      msg::InvalidUserIntensityColumn, &uc, sheet.columnCount())
                        .ok()) {
            st = Status(msg::InvalidUserIntensityColumn);
            focus = userColumn;
        } else {
            // Both columns have passed their check by now, so a failure lies in their contents;
            // the focus goes to the uncalibrated column whichever of the two caused it.
            st = ManyPointIntensityCalibration(cal, sheet, pc, uc);
            focus = pixelColumn;
        }
    }
    // Nothing has been stored yet, so returning from here leaves the image as it was and the
    // dialog open for correction.
    if (!st.ok()) {
        if (st.id() == msg::InternalError) {
            ReportStatus(prompter, st);
        } else {
            const std::string caption = MessageText(msg::Calibration);
            MessageBoxById(prompter, st.id(), kButtonOk | kIconWarning, st.arg(), caption.c_str());
        }
        if (focus) {
            focus->setFocus();
            focus->selectAll();
        }
        return;
    }
    // Done only after success, so entries that were refused do not replace the remembered ones.
    Remember();
    // The measure state is notified only if StoreCalibration() returns true; the dialog closes
    // either way.
    if (StoreCalibration(image_.record(), cal)) state_.SetupChanged(cal);
    QDialog::accept();
}

void IntensityCalibrationDialog::reject() {
    // The fields as they were when the dialog opened stay remembered.
    QDialog::reject();
}

// ---- Intensity calibration mode ----

namespace {

/// Shows `id` with the two numbers its text holds.
int ShowTwoNumbers(Prompter& prompter, int id, int style, int a, int b) {
    const std::string caption = MessageText(msg::Calibration);
    // The composed message supplies id, style and caption; its text is then replaced by the raw
    // format with both numbers filled in, a before b.
    Message m = ComposeMessage(id, {}, style, caption, false, 0, "");
    m.text = FormatMessageArgs(PromptFormat(id), {a, b});
    return prompter.Show(m);
}

void StartIntensityPicking(FrameWindow& frame, ImageWindow& image, MeasureState& state) {
    const int kind = state.intensity.kind;
    const int wanted = kind == 129 ? 2 : kMaxIntensityPoints;
    // The fallback to column 0 matters only for the two-point kind, which neither checks nor uses
    // the column. For the multiple-point kind PickFromImage() has already validated it.
    const int column =
        ParseDialogColumn(state.intensity.pixelColumn, state.sheet().columnCount()).value_or(0);
    auto prompt = [](int n, IntPoint) {
        return QString::fromStdString(MessageText(msg::ClickCalibrationPoint, n));
    };
    FrameWindow* f = &frame;
    MeasureState* st = &state;
    QPointer<ImageWindow> window(&image);
    // kind and column are captured by value, so the points go where they were meant to go when
    // picking started.
    auto done = [f, st, window, kind, column](bool accepted, const std::vector<IntPoint>& points) {
        if (accepted && window && !points.empty()) {
            // The raw grey levels, before any look-up table or calibration.
            std::vector<int16_t> levels;
            // Levels keep the order of the clicks. Clamping comes before the narrowing cast, so a
            // reading of 300 becomes 255.
            for (const IntPoint& p : points)
                levels.push_back(static_cast<int16_t>(std::clamp(
                    DibGetPixel(window->record().image, p.x, p.y), int32_t{0}, int32_t{255})));
            Prompter& prompter = f->prompter();
            if (kind == 129) {
                // The list is not empty here, so the first level exists. A single click replaces
                // only Intensity 1 and leaves Intensity 2 as remembered.
                st->intensity.level1 = std::to_string(levels[0]);
                if (levels.size() >= 2) st->intensity.level2 = std::to_string(levels[1]);
            } else {
                // With 40 points the levels are appended at once and a notice follows. With 256
                // the user is asked first: OK appends them without a further notice, any other
                // answer discards them.
                const int n = int(levels.size());
                const bool full = n >= kMaxIntensityPoints;
                if (!full ||
                    ShowTwoNumbers(prompter, msg::IntensityPointsMaximum,
                                   kButtonsOkCancel | kIconQuestion, n, column + 1) == kAnswerOk) {
                    if (Status s = AppendColumnWords(st->sheet(), levels, column); !s.ok())
                        ReportStatus(prompter, s);
                    else if (!full)
                        ShowTwoNumbers(prompter, msg::IntensityPointsTransferred,
                                       kButtonOk | kIconInformation, n, column + 1);
                }
            }
        }
        // Queued even after a cancelled pick, so the user gets the dialog back. With the frame as
        // context, the call is dropped if the frame is destroyed first.
        QTimer::singleShot(0, f, [f, st, window] {
            if (window) {
                // Lets the new dialog select the remembered kind although the image may not have
                // an intensity calibration yet.
                st->intensityReopen = true;
                const UndoScope undo(*f, *window, "Intensitometric Calibration");
                RunIntensityCalibration(*f, *window, *st);
            }
        });
    };
    auto task = std::make_shared<CalibrationPickTask>(frame, image, wanted, prompt, done);
    // The reopen flag is set in the callback, so a pick that does not start leaves nothing to undo
    // here.
    CalibrationPickTask::Start(frame, task);
}

}  // namespace

void RunIntensityCalibration(FrameWindow& frame, ImageWindow& image, MeasureState& state) {
    if (CalibrationPickTask::Active()) {
        // Levels were being collected for a dialog that is opened anew: they are dropped.
        MessageBoxById(frame.prompter(), msg::Warning, kButtonOk | kIconWarning,
                       MessageText(msg::CalibrationError));
        CalibrationPickTask::Drop();
        // Both dialogs share one pick task, so the one dropped here may have been spatial. Its
        // saved fields must go too, or the next spatial dialog would restore them.
        state.spatialReopen.reset();
    }
    IntensityCalibrationDialog dialog(frame, image, state, &frame);
    if (frame.RunDialog(dialog, kIntensityHelpContext) == IntensityCalibrationDialog::kPickResult)
        StartIntensityPicking(frame, image, state);
}

}  // namespace orvel
