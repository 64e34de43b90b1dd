// Drag and drop on Qt: a drag carries its text and further clipboard formats in a QMimeData
// (the formats under the same mime types as on the clipboard), so that other Qt widgets and
// other programs take the text; drops on a control's window become CM_DRAGDROP requests.
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

#include "platform/controls/DragDrop.h"
#include "platform/qt/QtHost.h"
#include "platform/qt/QtInterop.h"

namespace kesto {

namespace {

// While this is set, DoDragDrop hands it the data and the allowed actions instead of starting a
// real drag. An empty function means the normal Qt drag.
qt::QtDragRunner gRunner;

Qt::DropActions ToActions(uint32_t Effects) {
    Qt::DropActions A;
    if (Effects & DROPEFFECT_COPY) A |= Qt::CopyAction;
    if (Effects & DROPEFFECT_MOVE) A |= Qt::MoveAction;
    return A;
}

// Anything but a copy or a move, such as an ignored drop or a link, is reported as no effect.
uint32_t ToEffect(Qt::DropAction A) {
    switch (A) {
        case Qt::CopyAction:
            return DROPEFFECT_COPY;
        case Qt::MoveAction:
        case Qt::TargetMoveAction:
            return DROPEFFECT_MOVE;
        default:
            return DROPEFFECT_NONE;
    }
}

QByteArray ToBytes(const std::vector<uint8_t>& B) {
    return QByteArray(reinterpret_cast<const char*>(B.data()), qsizetype(B.size()));
}

// The length is passed along, so the result doesn't depend on a terminator and keeps null
// characters inside the text.
String ToString(const QString& S) {
    return String(reinterpret_cast<const char16_t*>(S.utf16()), size_t(S.size()));
}

}  // namespace

void SetDropTarget(HWND Wnd, bool Accept) {
    qt::QtHost* H = qt::QtHost::From(Wnd);
    if (H && H->Client) H->Client->setAcceptDrops(Accept);
}

// Runs a whole drag and returns the effect that took place. A window without a host or client
// widget gives DROPEFFECT_NONE before any data is built.
uint32_t DoDragDrop(HWND Wnd, const TDragData& Data, uint32_t Allowed) {
    qt::QtHost* H = qt::QtHost::From(Wnd);
    if (!H || !H->Client) return DROPEFFECT_NONE;
    auto* Mime = new QMimeData;
    Mime->setText(QString::fromUtf16(Data.Text.data(), qsizetype(Data.Text.size())));
    // One format can have several mime types. The same bytes are stored under each of them, so a
    // target finds the data by whichever type it knows.
    for (const auto& [Format, Bytes] : Data.Buffers)
        for (const String& Type : ClipboardFormatMimeTypes(Format))
            Mime->setData(QString::fromUtf16(Type.data(), qsizetype(Type.size())), ToBytes(Bytes));
    const Qt::DropActions Actions = ToActions(Allowed);
    if (gRunner) {
        // No QDrag takes over the data on this path, so it is freed here once the runner returns.
        std::unique_ptr<QMimeData> Own(Mime);
        return ToEffect(Qt::DropAction(gRunner(Mime, int(Actions))));
    }
    // The drag owns the data; it goes with the drag object after the loop.
    QDrag* Drag = new QDrag(H->Client);
    Drag->setMimeData(Mime);
    // Blocks in a nested event loop until the drop or the cancel. Move is the proposed action
    // where the allowed ones include it.
    const Qt::DropAction Done = Drag->exec(Actions, Qt::MoveAction);
    Drag->deleteLater();
    return ToEffect(Done);
}

}  // namespace kesto

namespace kesto::qt {

void SetDragRunner(QtDragRunner Runner) {
    gRunner = std::move(Runner);
}

// The drag events of a control's client area, as requests to the control.
bool DeliverDragEvent(QtHost* Host, QEvent* E) {
    TDropRequest R;
    QDropEvent* D = nullptr;
    switch (E->type()) {
        case QEvent::DragEnter:
            R.Phase = dpEnter;
            break;
        case QEvent::DragMove:
            R.Phase = dpOver;
            break;
        case QEvent::DragLeave:
            R.Phase = dpLeave;
            break;
        case QEvent::Drop:
            R.Phase = dpDrop;
            break;
        default:
            return false;
    }
    // A leave event is no QDropEvent and has neither position nor data. The cast would be invalid
    // for it, so D stays null and the request carries only its phase.
    if (R.Phase != dpLeave) {
        D = static_cast<QDropEvent*>(E);
        const QPoint P = D->position().toPoint();
        R.Pos = TPoint{P.x(), P.y()};
        const Qt::KeyboardModifiers M = D->modifiers();
        if (M & Qt::ShiftModifier) R.Shift.Include(ssShift);
        if (M & Qt::ControlModifier) R.Shift.Include(ssCtrl);
        if (M & Qt::AltModifier) R.Shift.Include(ssAlt);
        R.Allowed = 0;
        if (D->possibleActions() & Qt::CopyAction) R.Allowed |= DROPEFFECT_COPY;
        if (D->possibleActions() & Qt::MoveAction) R.Allowed |= DROPEFFECT_MOVE;
        const QMimeData* Mime = D->mimeData();
        R.HasText = Mime && Mime->hasText();
        // The text itself is fetched at the drop alone; the earlier phases learn just whether
        // there is some.
        if (R.Phase == dpDrop && R.HasText) R.Text = ToString(Mime->text());
        // Looks the bytes up on demand, and the first mime type present wins. The data belongs to
        // the event, so the control may call this only while it handles the request.
        R.Buffer = [Mime](TClipFormat Format, std::vector<uint8_t>& Bytes) {
            if (!Mime) return false;
            for (const String& Type : ClipboardFormatMimeTypes(Format)) {
                const QString T = QString::fromUtf16(Type.data(), qsizetype(Type.size()));
                if (!Mime->hasFormat(T)) continue;
                const QByteArray B = Mime->data(T);
                Bytes.assign(B.begin(), B.end());
                return true;
            }
            return false;
        };
    }
    Host->Send(CM_DRAGDROP, 0, reinterpret_cast<LPARAM>(&R));
    if (!D) return true;
    // The control's answer is cut down to what the source offers, and move wins over copy. With
    // only copy allowed, an answer of copy and move ends as copy; an answer of move alone ends as
    // ignored.
    R.Effect &= R.Allowed;
    if (R.Effect & DROPEFFECT_MOVE) {
        D->setDropAction(Qt::MoveAction);
        D->accept();
    } else if (R.Effect & DROPEFFECT_COPY) {
        D->setDropAction(Qt::CopyAction);
        D->accept();
    } else {
        D->ignore();
    }
    return true;
}

}  // namespace kesto::qt

namespace kesto::qt {

void QtHostClient::dragEnterEvent(QDragEnterEvent* E) {
    DeliverDragEvent(Host, E);
}
void QtHostClient::dragMoveEvent(QDragMoveEvent* E) {
    DeliverDragEvent(Host, E);
}
void QtHostClient::dragLeaveEvent(QDragLeaveEvent* E) {
    DeliverDragEvent(Host, E);
}
void QtHostClient::dropEvent(QDropEvent* E) {
    DeliverDragEvent(Host, E);
}

}  // namespace kesto::qt
