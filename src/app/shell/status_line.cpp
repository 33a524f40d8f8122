/*
 * Paints a sunken one-line text field and keeps the text it shows. Both setters pass the text
 * through Limit, which reports an overlong one through the prompter, and then ask for a redraw;
 * paintEvent draws what text_ holds.
 */
#include "app/shell/status_line.h"

#include <QPainter>
#include <QStyleOption>

#include "core/base/msg.h"
#include "core/base/prompter.h"

namespace orvel {

namespace {}

StatusLine::StatusLine(Prompter& prompter, QWidget* parent) : QWidget(parent), prompter_(prompter) {
    setObjectName("StatusWindow");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);
}

QSize StatusLine::sizeHint() const {
    // Two text heights leave room for the margins and frame: with a font 15 pixels high the widget
    // is 30 high, the frame 22 and the text area 20.
    return {200, fontMetrics().height() * 2};
}

QString StatusLine::Limit(const QString& text) {
    if (text.size() <= kStatusTextLimit) return text;
    MessageBoxById(prompter_, msg::InternalError, kButtonOk | kIconError,
                   MessageText(msg::StatuslineError));
    return text.left(kStatusTextLimit);
}

void StatusLine::SetStatusText(const QString& text) {
    text_ = Limit(text);
    update();
}

void StatusLine::SetStatusReadout(const QString& text) {
    // The whole line is repainted, so a shorter readout never leaves a tail behind.
    text_ = Limit(text);
    // Paints at once, where update would wait for the event loop, so the new readout shows before
    // control returns there.
    repaint();
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect inner = rect().adjusted(5, 4, -5, -4);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(inner.topLeft(), inner.topRight());
    p.drawLine(inner.topLeft(), inner.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(inner.bottomLeft(), inner.bottomRight());
    p.drawLine(inner.topRight(), inner.bottomRight());
    p.setPen(palette().color(QPalette::WindowText));
    // Keeps a long text from painting over the frame lines.
    p.setClipRect(inner.adjusted(1, 1, -1, -1));
    p.drawText(inner.adjusted(6, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               text_);
}

}  // namespace orvel
