/*
 * Keeps one measurement record per frame and sends worksheet and settings access to the worksheet
 * controller, or to private objects while there is none. The controller is looked up on each call,
 * so a reference taken from sheet() or settings() before it is connected goes on naming the
 * private object. Bind() joins the record to the worksheet, and SetupChanged() brings titles,
 * saved text and footers into line after a change.
 */
#include "app/measure/measure_state.h"

#include <QMdiArea>
#include <QTableView>
#include <algorithm>

#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/messages.h"
#include "core/base/msg.h"

namespace orvel {

MeasureState::MeasureState(FrameWindow& frame) : QObject(&frame), frame_(frame) {
    // MeasureStateOf finds the object by this name; under another name each call would make a new
    // state.
    setObjectName("MeasureState");
}

MeasureSet& MeasureState::set() {
    // The assignments live in the settings table, which exists only once the worksheet is
    // connected; read them the first time they can be.
    if (!assignmentsRead_ && frame_.worksheetController) {
        // Set before parsing because the message box below can let other events run, and a nested
        // call must not parse again.
        assignmentsRead_ = true;
        const std::string text = settings().MeasurementAssignments();
        if (!text.empty()) {
            const Status st = ParseMeasureAssignments(set_, text, sheet().columnCount());
            if (st.id() == msg::AssignmentsInvalid)
                MessageBoxById(frame_.prompter(), msg::AssignmentsInvalid, kButtonOk);
        }
    }
    return set_;
}

WorksheetAccess& MeasureState::sheet() {
    if (WorksheetController* c = frame_.worksheetController) return c->sheet();
    return ownSheet_;
}

Settings& MeasureState::settings() {
    if (WorksheetController* c = frame_.worksheetController) return c->settings();
    return ownSettings_;
}

MeasureOptions MeasureState::options() {
    const Settings& s = settings();
    MeasureOptions o;
    o.sourceOverlay = s.SourceOverlay();
    o.labelingOverlay = s.LabelingOverlay();
    o.majMinLabelOverlay = s.MajMinLabelOverlay();
    o.drawObjNumbers = s.DrawObjNumbers() != 0;
    o.drawMajMinAxes = s.DrawMajMinAxes() != 0;
    o.anglesInDegrees = s.AnglesInDegrees() != 0;
    o.noviceWarnings = frame_.settings().noviceWarnings;
    o.axisSampleFreq = s.AxisSampleFreq();
    o.lineIntenWidth = s.LineIntenWidth();
    o.xyContinuous = s.XYContinuous() != 0;
    o.cursorWindow = frame_.cursorWindow();
    o.countLimitOff = s.CountLimitOff() != 0;
    return o;
}

void MeasureState::EnsureWorksheet(ImageWindow* image) {
    WorksheetController* c = frame_.worksheetController;
    // Only a missing window is opened, so repeated counts do not change which window is active.
    if (!c || c->worksheetSubWindow()) return;
    c->EnsureWorksheet(image);
    frame_.SetWorksheetWindow(c->worksheetSubWindow());
    // The measured image stays the window commands act on.
    if (image) frame_.mdiArea()->setActiveSubWindow(image);
}

void MeasureState::SetupChanged(const Calibration& cal) {
    MeasureSet& s = set();
    SetWorksheetTitles(s, cal, sheet());
    std::string text;
    // The titles are already updated at this point. If the text cannot be formatted, the settings
    // keep the previous assignments.
    if (FormatMeasureAssignments(s, &text).ok()) {
        settings().SetMeasurementAssignments(text);
    } else {
        MessageBoxById(frame_.prompter(), msg::AssignmentsTooLong, kButtonOk);
    }
    InstallFooters();
}

void MeasureState::InstallFooters() {
    WorksheetController* c = frame_.worksheetController;
    if (!c) return;
    // Reinstalling the footer function makes the views ask for the footers again.
    MeasureState* self = this;
    // The function looks at the record each time a footer is asked for, so it follows later
    // selection changes. An id of 0 means the column has no footer.
    c->setFooterFunc([self](int column) -> std::optional<std::string> {
        const int id = ColumnFooterId(self->set_, column);
        if (id == 0) return std::nullopt;
        return MessageText(id);
    });
}

void MeasureState::Bind() {
    if (!frame_.worksheetController) return;
    set();
    // The call to set() has to come first: the footer function and the handler below use set_
    // directly and would not trigger the reading of the assignments.
    InstallFooters();
    // The column titles carry the units of the image being measured.
    connect(frame_.mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // Activating the worksheet's window arrives here too, so the check must precede the cast.
        if (!IsImageWindow(w)) return;
        SetWorksheetTitles(set_, static_cast<ImageWindow*>(w)->record().calibration, sheet());
    });
}

void MeasureState::ScrollToMeasureRow() {
    WorksheetController* c = frame_.worksheetController;
    if (!c || !c->worksheetWindow()) return;
    QTableView* view = c->worksheetWindow()->view();
    QAbstractItemModel* model = view->model();
    if (!model || model->rowCount() == 0) return;
    // The next row may not exist yet: with curRow 40 and 30 rows in the model, row 29 is shown.
    const int row = std::min(set_.curRow, model->rowCount() - 1);
    // Uses the leftmost visible column, so the view does not jump sideways. columnAt gives -1 when
    // no column is there, which becomes 0.
    const int column = std::max(0, view->columnAt(0));
    view->scrollTo(model->index(row, column), QAbstractItemView::EnsureVisible);
}

MeasureState& MeasureStateOf(FrameWindow& frame) {
    if (auto* s = frame.findChild<MeasureState*>("MeasureState", Qt::FindDirectChildrenOnly))
        return *s;
    // Not a leak: the constructor makes the frame its parent, and Qt deletes it with the frame.
    return *new MeasureState(frame);
}

}  // namespace orvel
