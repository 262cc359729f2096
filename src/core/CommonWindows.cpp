#include "core/CommonWindows.h"

#include "core/SettingsLayout.h"

#include "core/Common.h"
#include "core/CommonText.h"
#include "platform/AbruptExit.h"
#include "platform/MessageSink.h"
#include "platform/NativeWindow.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"
#include "platform/Shell.h"
#include "platform/ShutdownHold.h"
#include "platform/Twips.h"
#include "platform/Vb.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <cmath>
#include <vector>

namespace Common {
namespace {

using Platform::Twips::FromPixels;
using Platform::Twips::ToPixels;

QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

struct State {
    bool dualMonitor = false;
    int32_t startupScreenWidth = 0;   // twips
    int32_t startupScreenHeight = 0;  // twips
    QString browserPathname;
    // The tooltip store: the windows it covers, by name, so that one made
    // again (the world map after a close) or made at its first use is covered
    // too, and whether the explanations are off.
    QSet<QString> tooltipWindows;
    QSet<QString> deferredWindows;  // loaded at a start-up step, made later
    bool tooltipsHidden = false;
    bool settingTooltip = false;  // the store itself is setting one
};
State& state() {
    static State s;
    return s;
}

// Without a screen (no GUI yet) a common desktop size stands in.
QSize screenPixels() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

bool sizable(const QWidget* w) { return w->minimumSize() != w->maximumSize(); }

int stateCode(const QWidget* w) {
    if (w->isMinimized()) return 1;
    if (w->isMaximized()) return 2;
    return 0;
}

// The window-placement key of the table, by window and suffix.
SettingsLayout::Key key(const QString& name, const char* suffix) {
    return SettingsLayout::WindowPlacementKey(name, QLatin1String(suffix));
}

// A stored number; a text that is none is reported (once a restore) and gives fallback.
int32_t storedNumber(const QString& name, const char* suffix, int32_t fallback, bool& reported) {
    try {
        return SettingsLayout::ReadLong(
            key(name, suffix).With(QString::number(fallback)).With(SettingsLayout::Damaged::Raise));
    } catch (const Platform::Vb::Error& e) {
        if (!reported) ReportError(e.number, QStringLiteral("Common.RestoreWindowPosition"));
        reported = true;
        return fallback;
    }
}

}  // namespace

bool TitleStripOnSomeScreen(const QRect& r) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return true;
    const QRect strip(r.left(), r.top(), std::max(r.width(), 1), 20);
    const int need = std::min(strip.width(), 40);
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = screen->geometry().intersected(strip);
        if (seen.width() >= need && seen.height() >= 10) return true;
    }
    return false;
}

namespace {

// A control's own tooltip while the explanations are off; it shows again
// when they are on.
constexpr char kOwnTooltipProperty[] = "tarvelOwnToolTip";

bool coveredWindow(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) return false;
    const QString name = window->objectName();
    return !name.isEmpty() && state().tooltipWindows.contains(name);
}

void setShownTooltip(QWidget* control, const QString& text) {
    if (control->toolTip() == text) return;
    State& s = state();
    const bool outer = !s.settingTooltip;
    s.settingTooltip = true;
    GuardVoid(QStringLiteral("Common.Tooltips"), [&] { control->setToolTip(text); });
    if (outer) s.settingTooltip = false;
}

// While the explanations are off, a control of a covered window keeps what
// it is given as its own and shows nothing.
void hideOwnTooltip(QWidget* control) {
    const QString own = control->toolTip();
    if (own.isEmpty()) return;
    control->setProperty(kOwnTooltipProperty, own);
    setShownTooltip(control, QString());
}

void forEachCoveredControl(const std::function<void(QWidget*)>& action) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!coveredWindow(top)) continue;
        action(top);
        for (QWidget* c : top->findChildren<QWidget*>())
            if (c->window() == top) action(c);
    }
}

// The switch while the explanations are off: whatever tooltip a control of a
// covered window is given (when it is built, later by the program, or before
// it joined the window) is kept as its own and not shown.
class TooltipSwitch : public QObject {
public:
    static TooltipSwitch& instance() {
        static TooltipSwitch filter;
        return filter;
    }
    void watch(bool on) {
        auto* app = QCoreApplication::instance();
        if (!app || on == watching_) return;
        if (on) app->installEventFilter(this);
        else app->removeEventFilter(this);
        watching_ = on;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ToolTipChange && type != QEvent::Show && type != QEvent::ParentChange) return false;
        if (!watched->isWidgetType() || state().settingTooltip || !state().tooltipsHidden) return false;
        auto* control = static_cast<QWidget*>(watched);
        if (!coveredWindow(control->window())) return false;
        if (type == QEvent::ToolTipChange) {
            // Emptied by the program: the control has no explanation now.
            if (control->toolTip().isEmpty()) control->setProperty(kOwnTooltipProperty, QString());
            hideOwnTooltip(control);
        } else if (type == QEvent::Show) {
            hideOwnTooltip(control);
        } else {
            hideOwnTooltip(control);
            // A separate window in the moved subtree is not covered.
            for (QWidget* c : control->findChildren<QWidget*>())
                if (c->window() == control->window()) hideOwnTooltip(c);
        }
        return false;
    }

private:
    bool watching_ = false;
};

void resetTooltipStore() {
    State& s = state();
    s.tooltipWindows.clear();
    s.deferredWindows.clear();
    s.tooltipsHidden = false;
    TooltipSwitch::instance().watch(false);
}

}  // namespace

void InitializeWindowServices() {
    GuardVoid(QStringLiteral("Common.InitializeWindowServices"), [] {
        State& s = state();
        const QSize px = screenPixels();
        s.startupScreenWidth = FromPixels(px.width());
        s.startupScreenHeight = FromPixels(px.height());
        s.browserPathname.clear();
        resetTooltipStore();
        s.dualMonitor = SettingsLayout::ReadBool(SettingsLayout::Get(SettingsKeys::DualMonitor), QStringLiteral("Common.InitializeWindowServices"));
    });
}

void SetDualMonitor(bool enabled) {
    state().dualMonitor = enabled;
    if (!SettingsLayout::Write(SettingsLayout::Get(SettingsKeys::DualMonitor), flagText(enabled)))
        SettingsLayout::ReportWriteFailure(QStringLiteral("Common.SetDualMonitor"));
}
bool GetDualMonitor() { return state().dualMonitor; }

int32_t ReasonableLeft(int32_t v) {
    if (state().dualMonitor) return v;
    return (v >= 0 && v <= 0.95 * FromPixels(screenPixels().width())) ? v : 0;
}

int32_t ReasonableTop(int32_t v) {
    if (state().dualMonitor) return v;
    return (v >= 0 && v <= 0.95 * FromPixels(screenPixels().height())) ? v : 0;
}

int32_t ReasonableWidth(int32_t v) {
    if (v >= 0 && v <= 1.1 * FromPixels(screenPixels().width())) return v;
    return int32_t(std::lround(state().startupScreenWidth / 2.0));
}

int32_t ReasonableHeight(int32_t v) {
    if (v >= 0 && v <= 1.1 * FromPixels(screenPixels().height())) return v;
    return int32_t(std::lround(state().startupScreenHeight / 2.0));
}

void RestoreWindowPosition(QWidget* window) {
    if (window) RestoreWindowPosition(window, window->objectName());
}

std::vector<QPointer<QWidget>>& loadedWindows() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

namespace {
constexpr char kShownProperty[] = "tarvelShown";
constexpr char kPlaceRestoredProperty[] = "tarvelPlaceRestored";

// Marks its window at the first show. It watches ShowToParent, which every
// show sends, since the first-show placement takes the Show event itself.
class ShownMark : public QObject {
public:
    explicit ShownMark(QWidget* window) : QObject(window) {
        setObjectName(QStringLiteral("tarvelShownMark"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::ShowToParent) {
            watched->setProperty(kShownProperty, true);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

void markWhenShown(QWidget* window) {
    if (window->isVisible()) window->setProperty(kShownProperty, true);
    if (window->property(kShownProperty).toBool()) return;
    if (!window->findChild<ShownMark*>(QStringLiteral("tarvelShownMark"), Qt::FindDirectChildrenOnly))
        new ShownMark(window);
}
}  // namespace

void NoteWindowLoaded(QWidget* window) {
    auto& windows = loadedWindows();
    std::erase_if(windows, [](const QPointer<QWidget>& w) { return w.isNull(); });
    if (!window) return;
    markWhenShown(window);
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) windows.emplace_back(window);
}

bool WasShown(const QWidget* window) {
    return window && (window->isVisible() || window->property(kShownProperty).toBool());
}

bool PlaceRestored(const QWidget* window) { return window && window->property(kPlaceRestoredProperty).toBool(); }

QList<QWidget*> LoadedWindows() {
    QList<QWidget*> list;
    for (const QPointer<QWidget>& w : loadedWindows())
        if (w) list << w.data();
    return list;
}

namespace {
constexpr char kDestroyWatchedProperty[] = "tarvelDestroyWatched";

// A window another client destroyed counts as closed: Qt forgets the native
// window, so the next show makes a new one, where it would show nothing for
// the rest of the run.
void closeWhenDestroyed(QWidget* window) {
    Platform::OnNativeWindowDestroyed(window, [w = QPointer<QWidget>(window)] {
        if (!w) return;
        w->close();  // its own close handling runs
        w->hide();   // even where that keeps it open: its native window is gone
        if (QWindow* native = w->windowHandle()) native->destroy();
        closeWhenDestroyed(w);
    });
}
}  // namespace

void RestoreWindowPosition(QWidget* w, const QString& name) {
    GuardVoid(QStringLiteral("Common.RestoreWindowPosition"), [&] {
        if (!w) Raise(kObjectVariableNotSet);
        if (name.isEmpty()) Raise(kInvalidProcedureCall);
        NoteWindowLoaded(w);
        if (!w->property(kDestroyWatchedProperty).toBool()) {
            w->setProperty(kDestroyWatchedProperty, true);
            closeWhenDestroyed(w);
        }
        w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        w->setProperty(kPlaceRestoredProperty, false);
        QRect g = w->geometry();
        bool reported = false;
        const bool placeStored = SettingsLayout::Stored(key(name, "Left")) || SettingsLayout::Stored(key(name, "Top"));
        const int32_t storedLeft = storedNumber(name, "Left", FromPixels(g.x()), reported);
        const int32_t storedTop = storedNumber(name, "Top", FromPixels(g.y()), reported);
        const int32_t left = ReasonableLeft(storedLeft), top = ReasonableTop(storedTop);
        bool placeKept = placeStored && !reported && left == storedLeft && top == storedTop;
        g.moveTo(ToPixels(left), ToPixels(top));
        if (sizable(w)) {
            const int32_t width = ReasonableWidth(storedNumber(name, "Width", FromPixels(g.width()), reported));
            const int32_t height = ReasonableHeight(storedNumber(name, "Height", FromPixels(g.height()), reported));
            g.setSize(QSize(ToPixels(width), ToPixels(height)).expandedTo(w->minimumSize()));
        }
        if (!TitleStripOnSomeScreen(g)) {
            g.moveTo(0, 0);
            placeKept = false;
        }
        w->setGeometry(g);
        w->setProperty(kPlaceRestoredProperty, placeKept);
        // A place stored on a larger screen, or a window that grows when
        // shown, still comes up whole.
        KeepWholeOnScreenWhenShown(w);
        // Not a number: reported, and the window stays normal.
        const int code = SettingsLayout::ReadInt(key(name, "Windowstate").With(QString::number(stateCode(w))),
                                                 QStringLiteral("Common.RestoreWindowPosition"));
        if (code == 1) w->setWindowState(w->windowState() | Qt::WindowMinimized);
        else if (code == 2) w->setWindowState(w->windowState() | Qt::WindowMaximized);
        else if (code != 0) ReportError(kInvalidPropertyValue, QStringLiteral("Common.RestoreWindowPosition"));
    });
}

void SaveWindowPosition(QWidget* window) {
    if (window) SaveWindowPosition(window, window->objectName());
}

void SaveWindowPosition(QWidget* w, const QString& name) {
    GuardVoid(QStringLiteral("Common.SaveWindowPosition"), [&] {
        if (!w) Raise(kObjectVariableNotSet);
        if (name.isEmpty()) Raise(kInvalidProcedureCall);  // keys need the window's name
        if (!WasShown(w)) return;
        const int code = stateCode(w);
        QRect g = code == 0 ? w->geometry() : w->normalGeometry();
        // Ending without the display, no event may be processed: the place it has is kept.
        if (code != 0 && !g.isValid() && Platform::AbruptExit::Running()) g = w->geometry();
        if (code != 0 && !g.isValid()) {
            // No normal place known yet: show it normal once to learn it.
            const Qt::WindowStates remembered = w->windowState();
            w->setWindowState(remembered & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            Platform::PumpEvents();
            g = w->geometry();
            w->setWindowState(remembered);
        }
        const bool saved = SettingsLayout::WriteAtClose(
            {{key(name, "WindowState"), QString::number(code)},
             {key(name, "Left"), QString::number(FromPixels(g.x()))},
             {key(name, "Top"), QString::number(FromPixels(g.y()))},
             {key(name, "Height"), QString::number(FromPixels(g.height()))},
             {key(name, "Width"), QString::number(FromPixels(g.width()))}});
        if (!saved) SettingsLayout::ReportWriteFailure(QStringLiteral("Common.SaveWindowPosition"));
    });
}

bool InitializeTooltips() {
    return Guard(
        QStringLiteral("Common.InitializeTooltips"),
        [] {
            State& s = state();
            if (s.tooltipsHidden) RestoreTooltips();
            s.tooltipWindows = s.deferredWindows;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!top->objectName().isEmpty()) s.tooltipWindows.insert(top->objectName());
            return SettingsLayout::ReadBool(SettingsLayout::Get(SettingsKeys::ShowToolTips));
        },
        false);
}

void NoteWindowLoadDeferred(const QString& windowName) { state().deferredWindows.insert(windowName); }

void TerminateTooltips() { resetTooltipStore(); }

void SaveTooltips() {
    if (state().tooltipsHidden) return;  // what they show now is nothing, not their own
    forEachCoveredControl([](QWidget* c) { c->setProperty(kOwnTooltipProperty, c->toolTip()); });
}
void HideTooltips() {
    SaveTooltips();
    state().tooltipsHidden = true;
    TooltipSwitch::instance().watch(true);
    forEachCoveredControl([](QWidget* c) { setShownTooltip(c, QString()); });
}
void RestoreTooltips() {
    State& s = state();
    s.tooltipsHidden = false;
    TooltipSwitch::instance().watch(false);
    forEachCoveredControl([](QWidget* c) {
        const QVariant own = c->property(kOwnTooltipProperty);
        if (own.isValid()) setShownTooltip(c, own.toString());
    });
}

void SaveTooltipSetting(bool shown) {
    if (!SettingsLayout::Write(SettingsLayout::Get(SettingsKeys::ShowToolTips), flagText(shown)))
        SettingsLayout::ReportWriteFailure(QStringLiteral("Common.SaveTooltipSetting"));
}

void SetBrowserPathname(const QString& pathname) { state().browserPathname = pathname; }
QString GetBrowserPathname() { return state().browserPathname; }

bool RunShellExecute(const QString& operation, const QString& file, const QString& parameters,
                     const QString& directory, int32_t showCommand) {
    Q_UNUSED(operation);
    Q_UNUSED(showCommand);
    return Guard(
        QStringLiteral("Common.RunShellExecute"),
        [&] {
            bool opened = false;
            if (!parameters.isEmpty()) {
                opened = Platform::Shell::Start(file, {parameters}, directory);
            } else if (Platform::Shell::IsAddress(file) || QFileInfo(file).isAbsolute() || directory.isEmpty()) {
                opened = Platform::Shell::Open(file);
            } else {
                opened = Platform::Shell::Open(directory + u'/' + file);
            }
            if (!opened) DebugLog(QStringLiteral("Common.RunShellExecute: could not open ") + file);
            return opened;
        },
        false);
}

QString HelpAddress(const QString& page, const QString& anchor) {
    QUrl url = QUrl::fromLocalFile(Platform::HelpFolder() + u'/' + page);
    url.setFragment(anchor);
    return url.toString();
}

void InvokeHelp(const QString& page) {
    GuardVoid(QStringLiteral("Common.InvokeHelp"), [&] {
        const QString path = Platform::HelpFolder() + u'/' + page;
        // A page is a file of the Help folder, never a path out of it.
        const bool plainName = !page.isEmpty() && !page.contains(u'/') && page != QLatin1String("..");
        if (!plainName || !QFileInfo(path).isFile()) {
            // A FIFO, device or folder in its place is there, not missing.
            const bool there = plainName && !Platform::NonRegularKind(path).isEmpty();
            Platform::MessageSink::Show(
                there ? QStringLiteral("help file ") + path + u' ' +
                            Platform::FileReadProblem(Platform::FileRead::NotRegular, path)
                      : QStringLiteral("missing help file: ") + path,
                QStringLiteral("Tarvel"));
            return;
        }
        const QString address = HTTPFilename(path);
        const bool opened = !state().browserPathname.isEmpty()
                                ? RunShellExecute(QStringLiteral("Open"), state().browserPathname, address, QString(), 1)
                                : RunShellExecute(QStringLiteral("Open"), address, QString(), QString(), 1);
        // Without a browser or a desktop handler the operator still learns
        // where the page is.
        if (!opened)
            Platform::MessageSink::Show(QStringLiteral("No web browser could be started to show the help page ") + path,
                                        QStringLiteral("Tarvel"));
    });
}

bool SetCombo(QComboBox* list, const QString& item) {
    return Guard(
        QStringLiteral("Common.SetCombo"),
        [&] {
            if (!list) Raise(kObjectVariableNotSet);
            const QString wanted = item.toUpper();
            for (int i = 0; i < list->count(); ++i) {
                if (list->itemText(i).toUpper() != wanted) continue;
                if (list->currentIndex() == i) Q_EMIT list->currentIndexChanged(i);
                else list->setCurrentIndex(i);
                return true;
            }
            return false;
        },
        false);
}

void MakeTopMostZOrder(QWidget* w) {
    GuardVoid(QStringLiteral("Common.MakeTopMostZOrder"), [&] {
        if (!w) Raise(kObjectVariableNotSet);
        if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
        // Changing a flag hides the window; bring it back where it was.
        const bool visible = w->isVisible();
        const QRect g = w->geometry();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        w->setGeometry(g);
        if (visible) w->show();
    });
}

void ResetWindowServicesForTests() {
    resetTooltipStore();
    state() = State{};
    loadedWindows().clear();
}

namespace {
// Takes an Escape that no control of the window used (a cell editor or an
// open list keeps its own), as a dialog does.
class EscapeCloser : public QObject {
public:
    explicit EscapeCloser(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        window_->close();
        return true;
    }

private:
    QWidget* window_;
};
}  // namespace

namespace {
// Runs the window's own show handling first (a window may grow to its real
// size there), then its first-show placement, then keeps its frame whole on
// the screen it is on. One per window, so the steps keep this order.
class ShowPlacement : public QObject {
public:
    explicit ShowPlacement(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("tarvelShowPlacement"));
        window->installEventFilter(this);
    }
    std::function<void()> firstShow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::Show || inside_) return false;
        inside_ = true;
        static_cast<QObject*>(window_)->event(event);  // the window's own showEvent
        inside_ = false;
        if (firstShow) {
            const std::function<void()> place = std::move(firstShow);
            firstShow = nullptr;
            place();
        }
        KeepFrameOnScreen(window_);
        return true;
    }

private:
    QWidget* window_;
    bool inside_ = false;
};

ShowPlacement* showPlacement(QWidget* window) {
    if (auto* p = window->findChild<ShowPlacement*>(QStringLiteral("tarvelShowPlacement"), Qt::FindDirectChildrenOnly))
        return p;
    return new ShowPlacement(window);
}
}  // namespace

QSize FrameSize(const QWidget* window) {
    const QSize frame = window->frameGeometry().size();
    if (frame != window->size()) return frame;
    // Not framed yet: the window system's frame as another window shows it.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && w->frameGeometry().size() != w->size())
            return window->size() + (w->frameGeometry().size() - w->size());
    return frame;
}

void KeepFrameOnScreen(QWidget* window) {
    if (!window || !window->isWindow() || window->isMinimized() || window->isMaximized() || window->isFullScreen()) return;
    const QRect frame(window->frameGeometry().topLeft(), FrameSize(window));
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect a = screen->availableGeometry();
    const int x = std::clamp(frame.left(), a.left(), std::max(a.left(), a.right() + 1 - frame.width()));
    const int y = std::clamp(frame.top(), a.top(), std::max(a.top(), a.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) window->move(x, y);
}

void KeepWholeOnScreenWhenShown(QWidget* window) {
    if (window) showPlacement(window);
}

void PlaceOnFirstShow(QWidget* window, std::function<void()> place) {
    if (window) showPlacement(window)->firstShow = std::move(place);
}

void CloseOnEscape(QWidget* window) {
    if (window) window->installEventFilter(new EscapeCloser(window));
}

}  // namespace Common
