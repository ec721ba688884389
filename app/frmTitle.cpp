#include "app/frmTitle.h"

#include "AppInfo.h"
#include "components/application/process/AppVersion.h"
#include "components/geometry/WidgetTwips.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace {

// How long the title window may wait for the display to let it draw.
constexpr int kPaintWaitMs = 1000;

QFont titleFont(double points) {
    QFont font;
    // "Times New Roman" is an alias of an installed metric twin (Liberation Serif, Nimbus Roman)
    // on most systems; the style hint keeps to a serif face where it is not.
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("Nimbus Roman"), QStringLiteral("DejaVu Serif")});
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

QLabel* makeLabel(QWidget* parent, const char* name, double points) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(titleFont(points));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(false);
    return label;
}

} // namespace

TitleGeometry computeTitleGeometry(double commentW, double commentH, double versionW,
                                   double versionH, double frameW, double frameH, double screenW,
                                   double screenH) {
    TitleGeometry g;
    g.commentLeft = 1000;
    g.commentTop = 1000;
    g.versionLeft = 1000;
    g.versionTop = commentH + 1000;
    // The title line's width counts only when it is strictly the wider one.
    g.labelWidth = Twips::roundHalfEven(commentW > versionW ? commentW : versionW);
    g.windowHeight = frameH + versionH + commentH + 2000;
    g.windowWidth = frameW + g.labelWidth + 2000;
    g.left = Twips::halve(static_cast<int>(Twips::roundHalfEven(screenW - g.windowWidth)));
    g.top = Twips::halve(static_cast<int>(Twips::roundHalfEven(screenH - g.windowHeight)));
    return g;
}

QString titleCommentText(const QString& appTitle) {
    return appTitle.isEmpty() ? QStringLiteral("Application") : appTitle;
}

frmTitle::frmTitle(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmTitle"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 192, 192));
    setPalette(pal);
    setAutoFillBackground(true);
    // Design size; the load sequence replaces it.
    resize(Twips::toPixels(5490, this), Twips::toPixels(1530, this));
    lblComment = makeLabel(this, "lblComment", 21.75);
    lblVersion = makeLabel(this, "lblVersion", 15.75);
}

frmTitle::~frmTitle() = default;

void frmTitle::Load() {
    Load(QString::fromUtf8(AppInfo::AppTitle), AppInfo::VersionMajor, AppInfo::VersionMinor,
         AppInfo::VersionRevision);
}

void frmTitle::Load(const QString& appTitle, int major, int minor, int revision) {
    lblComment->setText(titleCommentText(appTitle));
    lblVersion->setText(versionText(major, minor, revision));
    lblComment->adjustSize();
    lblVersion->adjustSize();

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
    const TitleGeometry g = computeTitleGeometry(
        Twips::fromPixels(lblComment->width(), this), Twips::fromPixels(lblComment->height(), this),
        Twips::fromPixels(lblVersion->width(), this), Twips::fromPixels(lblVersion->height(), this),
        Twips::fromPixels(frameGeometry().width() - width(), this),
        Twips::fromPixels(frameGeometry().height() - height(), this),
        Twips::fromPixels(screenRect.width(), this), Twips::fromPixels(screenRect.height(), this));

    const auto px = [this](double twips) { return Twips::toPixels(twips, this); };
    lblComment->setGeometry(px(g.commentLeft), px(g.commentTop), px(g.labelWidth),
                            lblComment->height());
    lblVersion->setGeometry(px(g.versionLeft), px(g.versionTop), px(g.labelWidth),
                            lblVersion->height());
    // The arithmetic takes the screen's top-left as 0, 0; a second screen may lie elsewhere.
    setGeometry(screenRect.x() + px(g.left), screenRect.y() + px(g.top), px(g.windowWidth),
                px(g.windowHeight));
    show();
}

void frmTitle::paintNow() {
    if (!isVisible())
        show();
    // The first paint comes when the display lets the window draw; a window it painted here needs
    // no second paint, one it did not (painted before, or the display never asked) is painted now.
    bool paintedHere = false;
    if (!m_painted) {
        QEventLoop loop;
        connect(this, &frmTitle::painted, &loop, &QEventLoop::quit);
        QTimer::singleShot(kPaintWaitMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        paintedHere = m_painted;
    }
    if (!paintedHere)
        repaint();
}

void frmTitle::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    m_painted = true;
    emit painted();
}
