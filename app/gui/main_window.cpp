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
      screen_(kWindowWidth, kWindowHeight, QImage::Format_RGB32),
      canvas_(screen_, pictures::Background(), options.pictureBase) {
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

MainWindow::~MainWindow() = default;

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
                wizardButton_ = new WizardButton(
                    pictures::ButtonFace(false), pictures::ButtonFace(true),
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
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int MainWindow::messageBox(std::string_view title, std::string_view text, AlertIcon icon) {
    QMessageBox box(BoxIcon(icon), FromUtf8(title), FromUtf8(text), QMessageBox::Ok, this);
    return box.exec() == QMessageBox::Ok ? 1 : 0;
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
    wizardButton_->repaint();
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
    update();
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

// --- Events ----------------------------------------------------------------------------

void MainWindow::paintEvent(QPaintEvent*) {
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
        update();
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
