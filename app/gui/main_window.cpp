#include "app/gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>

#include "app/dialog_template.h"
#include "app/engineering_commands.h"
#include "app/gui/wizard_button.h"
#include "app/screen.h"
#include "app/shell.h"
#include "app/wizard.h"
#include "tools/pictures/pictures.h"

namespace quorvix::gui {

namespace {

// A window move has ended once no move has followed for this long.
constexpr int kMoveSettleMs = 250;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon BoxIcon(AlertIcon icon) {
    switch (icon) {
        case AlertIcon::error:
            return QMessageBox::Critical;
        case AlertIcon::warning:
            return QMessageBox::Warning;
        case AlertIcon::information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

QRect ToQRect(PixelRect r) {
    return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

MainWindow::MainWindow(WindowOptions options)
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      options_(options),
      background_(pictures::Background()),
      screen_(kWindowWidth, kWindowHeight, QImage::Format_RGB32),
      canvas_(screen_, background_, options.pictureBase) {
    screen_.fill(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kWindowWidth, kWindowHeight);
    move(0, 0);
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setWindowIcon(pictures::WindowIcon());
    createControls();

    pollTimer_.setInterval(kWizardTimerPeriodMs);
    connect(&pollTimer_, &QTimer::timeout, this, [this] { tickPollTimer(); });
    moveEnded_.setSingleShot(true);
    moveEnded_.setInterval(kMoveSettleMs);
    connect(&moveEnded_, &QTimer::timeout, this, [this] {
        if (ctx_ != nullptr) OnExitSizeMove(*ctx_, *this);
    });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        const QPushButton* first = commandButton(kFirstCommandId);
        setEngineeringButtonsVisible(first != nullptr && first->isHidden());
    });
}

MainWindow::~MainWindow() {
    // The fetch's worker posts to this window when it ends.
    latestFirmware().abandon();
}

void MainWindow::createControls() {
    for (const TemplateControl& control : kTemplateControls) {
        const QRect place = ToQRect(DialogUnitsToPixels(control.dialogUnits));
        QWidget* widget = nullptr;
        switch (control.kind) {
            case ControlKind::pushButton:
            case ControlKind::defaultPushButton: {
                auto* button = new QPushButton(FromUtf8(control.caption), this);
                const int id = control.id;
                connect(button, &QPushButton::clicked, this, [this, id] {
                    if (ctx_ != nullptr) RunEngineeringCommand(*ctx_, *this, id);
                });
                commandButtons_[id] = button;
                widget = button;
                break;
            }
            case ControlKind::progressBar:
                progressBar_ = new QProgressBar(this);
                progressBar_->setRange(0, 100);
                progressBar_->setTextVisible(false);
                widget = progressBar_;
                break;
            case ControlKind::blackFrame: {
                auto* frame = new QFrame(this);
                frame->setFrameShape(QFrame::Box);
                widget = frame;
                break;
            }
            case ControlKind::comboBox:
                widget = new QComboBox(this);
                break;
            case ControlKind::ownerDrawn:
                // Pressed, the button shows the background's top-left corner.
                wizardButton_ = new WizardButton(
                    pictures::ButtonFace(false),
                    background_.copy(0, 0, kWizardButtonPlace.width, kWizardButtonPlace.height),
                    [this] {
                        return ctx_ != nullptr ? FromUtf8(WizardButtonCaption(*ctx_)) : QString();
                    },
                    this);
                connect(wizardButton_, &QAbstractButton::clicked, this, [this] {
                    if (ctx_ != nullptr) OnWizardButton(*ctx_, *this);
                });
                widget = wizardButton_;
                break;
        }
        widget->setGeometry(place);
        widget->hide();
    }
    wizardButton_->setGeometry(ToQRect(kWizardButtonPlace));
    progressBar_->setGeometry(ToQRect(kProgressBarPlace));
    progressBar_->setValue(0);
}

void MainWindow::start(Context& ctx, const std::string& programPath, const std::string& logPath) {
    ctx_ = &ctx;
    StartUp(ctx, *this, programPath, logPath);
}

QPushButton* MainWindow::commandButton(int id) const {
    const auto it = commandButtons_.find(id);
    return it == commandButtons_.end() ? nullptr : it->second;
}

void MainWindow::setEngineeringButtonsVisible(bool visible) {
    for (auto& [id, button] : commandButtons_)
        button->setVisible(visible);
}

bool MainWindow::pollTimerActive() const {
    return options_.manualTimer ? manualTimerActive_ : pollTimer_.isActive();
}

void MainWindow::tickPollTimer() {
    if (ctx_ != nullptr && pollTimerActive()) OnTimerTick(*ctx_, *this);
}

// --- Host ------------------------------------------------------------------------------

void MainWindow::drainMessageQueue() {
    // A paint event must not run the event loop: the messages wait for the next drain.
    if (inPaintEvent_) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int MainWindow::messageBox(std::string_view title, std::string_view text, AlertIcon icon) {
    QMessageBox box(BoxIcon(icon), FromUtf8(title), FromUtf8(text), QMessageBox::Ok, this);
    const int result = box.exec() == QMessageBox::Ok ? 1 : 0;
    // What the box covered is repainted, as the window system asks for it on Windows.
    update();
    return result;
}

void MainWindow::showProgressBar() {
    progressBar_->show();
}

void MainWindow::setProgressBar(int position) {
    progressBar_->setValue(position);
}

void MainWindow::paint() {
    if (ctx_ == nullptr) return;
    PaintScreen(*ctx_, *this);
    showDrawn();
}

void MainWindow::showDrawn() {
    drawnPending_ = true;
    update();
}

// The wizard shows progress through its screens and engineering mode through the
// progress bar: the byte counts add nothing the window shows.
void MainWindow::transferProgress(const TransferProgress&) {}

void MainWindow::warning(std::string_view line) {
    // Said once per run: the poll would otherwise repeat it every tick.
    if (!warned_.emplace(line).second) return;
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kWindowTitle),
                                FromUtf8(line), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// --- WizardWindow ----------------------------------------------------------------------

void MainWindow::showWizardButton() {
    wizardButton_->show();
    // Inside a paint event the button is drawn with it: Qt forbids a nested repaint.
    if (inPaintEvent_)
        wizardButton_->update();
    else
        wizardButton_->repaint();
    // The only control in the tab order that shows: Enter and Space press it at once.
    wizardButton_->setFocus();
}

void MainWindow::hideWizardButton() {
    wizardButton_->hide();
}

void MainWindow::startPollTimer() {
    if (options_.manualTimer)
        manualTimerActive_ = true;
    else
        pollTimer_.start();
}

void MainWindow::stopPollTimer() {
    manualTimerActive_ = false;
    pollTimer_.stop();
}

void MainWindow::bringToFront() {
    raise();
    activateWindow();
}

void MainWindow::refreshPending() {
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}

void MainWindow::redrawAll() {
    repaint();
}

void MainWindow::endDialog() {
    ended_ = true;
    stopPollTimer();
    close();
}

void MainWindow::startNewInstance() {
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

void MainWindow::postFetchEnded() {
    // Posting is the one call that another thread may make on the window.
    QCoreApplication::postEvent(this, new QEvent(kFetchEndedEvent));
}

// --- Events ----------------------------------------------------------------------------

bool MainWindow::event(QEvent* event) {
    if (event->type() != kFetchEndedEvent) return QWidget::event(event);
    if (ctx_ != nullptr) OnLatestFirmwareFetched(*ctx_, *this);
    return true;
}

void MainWindow::paintEvent(QPaintEvent*) {
    // A repaint that the wizard did not draw for (an exposure, a control hidden, a box
    // closed) runs the paint routine, unless one is running already and will show its
    // result itself.
    if (!drawnPending_ && ctx_ != nullptr && ctx_->painting == 0) {
        const QScopedValueRollback inPaintEvent(inPaintEvent_, true);
        PaintScreen(*ctx_, *this);
    }
    drawnPending_ = false;
    QPainter painter(this);
    painter.drawImage(0, 0, screen_);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (ctx_ != nullptr) OnExitRequest(*ctx_, *this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!ended_ && ctx_ != nullptr) {
        OnExitRequest(*ctx_, *this);
        if (!ended_) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && ctx_ != nullptr) {
        const QPoint at = event->position().toPoint();
        OnLeftButtonDown(*ctx_, *this, at.x(), at.y());
        showDrawn();
    }
    QWidget::mousePressEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event) {
    if (isVisible()) moveEnded_.start();
    QWidget::moveEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The whole window, frame included, is 649 by 510 where the platform draws a frame.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (!frame.isEmpty()) setFixedSize(QSize(kWindowWidth, kWindowHeight) - frame);
}

}  // namespace quorvix::gui
