// The end-to-end driver: a library preloaded into the console's program (LD_PRELOAD). At the
// program's start it connects to the test over the local socket named in QRV_E2E_DRIVER and then
// answers the test's commands, one JSON object a line, on the program's own event loop:
//
//   find     {"select"}               the visible widgets that match, topmost first
//   texts    {"within"?}              every visible text with the widget that shows it
//   click    {"select", "button"?, "double"?}
//   drag     {"select", "by": [dx, dy], "steps"?}
//   wheel    {"select", "delta": [dx, dy]}   (angle delta, 120 a notch)
//   type     {"text"}                 key presses into the widget with the focus
//   key      {"keys"}                 a key sequence such as "Return", "Ctrl+A", "Backspace"
//   paste    {"text"}                 the text on the clipboard, then the platform's paste keys
//   focus                             the widget with the keyboard focus
//   routes                            the route stack as the widget tree shows it, bottom first
//   grab     {"path"}                 the window's picture into a PNG file
//   radio                             what the simulated Bluetooth radio put on the air
//   close                             closes the window, as its title bar's close button does
//
// A selector is {"name": object name} or {"text": text, "contains"?: bool}, optionally with
// "within" (an ancestor's object name, e.g. a route) and "index" (the n-th match, topmost first).
// Input goes through the window as the window system would deliver it (QTest's window events),
// so focus, modal barriers and the overlay for long work apply as they do for a person. Nothing
// here calls the application's own code: widgets are found by their object names and texts.

#include "painted_text.h"

#include <simulated_radio.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLocalSocket>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

using nlohmann::json;

namespace {

constexpr const char *kSocketVariable = "QRV_E2E_DRIVER";

QString qs(const json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

std::string ss(const QString &text)
{
    return text.toStdString();
}

json rectJson(const QRect &r)
{
    return json::array({r.x(), r.y(), r.width(), r.height()});
}

// One text a widget shows and where (in the widget's coordinates).
struct Shown {
    QString text;
    QRect rect;
};

QList<QWidget *> windows()
{
    QList<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle())
            shown << w;
    return shown;
}

// Widgets in stacking order, bottom first (a parent before its children, siblings as raised).
void collect(QWidget *widget, QList<QWidget *> &out)
{
    if (!widget->isVisible())
        return;
    out << widget;
    for (QObject *child : widget->children())
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
            collect(static_cast<QWidget *>(child), out);
}

// The part of `widget` that is on screen: inside every ancestor, not hidden behind siblings.
QRegion onScreen(const QWidget *widget)
{
    return widget->visibleRegion();
}

bool hasProperty(const QObject *object, const char *name)
{
    return object->metaObject()->indexOfProperty(name) >= 0;
}

// Every text the widget shows: its text properties (fields show their hint while empty), the rows
// of an item view in sight, and what it painted.
QList<Shown> textsOf(QWidget *widget)
{
    QList<Shown> texts;
    const QRect whole = widget->rect();
    auto add = [&](const QString &text, const QRect &rect) {
        if (!text.isEmpty())
            texts.append({text, rect});
    };
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        add(plain->toPlainText().isEmpty() ? plain->placeholderText() : plain->toPlainText(), whole);
    } else if (auto *rich = qobject_cast<QTextEdit *>(widget)) {
        add(rich->toPlainText().isEmpty() ? rich->placeholderText() : rich->toPlainText(), whole);
    } else if (hasProperty(widget, "text")) {
        const QString text = widget->property("text").toString();
        if (text.isEmpty() && hasProperty(widget, "placeholderText"))
            add(widget->property("placeholderText").toString(), whole);
        else
            add(text, whole);
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
        view && view->viewport() == widget && view->model()) {
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            const QRect rect = view->visualRect(index).intersected(whole);
            if (!rect.isEmpty())
                add(index.data(Qt::DisplayRole).toString(), rect);
        }
    }
    // Each piece it painted, and all of them as one text: a text wrapped onto several lines is
    // painted line by line.
    const QList<e2e::PaintedText> painted = e2e::paintedTexts(widget);
    QStringList pieces;
    QRect around;
    for (const e2e::PaintedText &piece : painted) {
        const QRect rect = piece.rect.toAlignedRect().intersected(whole);
        add(piece.text, rect);
        pieces << piece.text;
        around |= rect;
    }
    if (pieces.size() > 1)
        add(pieces.join(QLatin1Char(' ')), around);
    return texts;
}

// The name of the route whose page holds `widget`: the object name of the page's screen, or of
// the dialog's content.
QString routeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (!w->inherits("tk::detail::RoutePage"))
            continue;
        for (const QWidget *inner : w->findChildren<QWidget *>())
            if (!inner->objectName().isEmpty())
                return inner->objectName();
        return {};
    }
    return {};
}

// Whether `widget` lies inside a widget named `within` (itself included); an empty name: anywhere.
bool inside(const QWidget *widget, const QString &within)
{
    if (within.isEmpty())
        return true;
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->objectName() == within)
            return true;
    return false;
}

// A widget that matched, with the text and the box that matched (window coordinates).
struct Match {
    QPointer<QWidget> widget;
    QString text;
    QRect box;
    bool covered = false;
};

json describe(const Match &m)
{
    QWidget *w = m.widget;
    return {{"class", w->metaObject()->className()},
            {"name", ss(w->objectName())},
            {"text", ss(m.text)},
            {"rect", rectJson(m.box)},
            {"enabled", w->isEnabled()},
            {"cursor", int(w->cursor().shape())},
            {"focusable", w->focusPolicy() != Qt::NoFocus},
            {"focus", w->hasFocus()},
            {"covered", m.covered},
            {"route", ss(routeOf(w))}};
}

// Whether a press in the middle of `box` (window coordinates) would reach `widget` rather than
// something laid over it.
bool reaches(QWidget *widget, const QRect &box)
{
    QWidget *window = widget->window();
    QWidget *hit = window->childAt(box.center());
    if (!hit)
        hit = window;
    // An ancestor is hit where the widget lets presses through to it.
    return hit == widget || widget->isAncestorOf(hit) || hit->isAncestorOf(widget);
}

class Driver : public QObject {
public:
    explicit Driver(const QString &socketName) : QObject(QCoreApplication::instance())
    {
        e2e::followPaints();
        connect(&m_socket, &QLocalSocket::readyRead, this, &Driver::read);
        // The test is the program's only reason to run under the driver.
        connect(&m_socket, &QLocalSocket::disconnected, qApp, [] { std::_Exit(3); });
        m_socket.connectToServer(socketName);
        if (!m_socket.waitForConnected(10000)) {
            qWarning("e2e driver: no test listens on %s", qPrintable(socketName));
            std::_Exit(3);
        }
        send({{"hello", QCoreApplication::applicationPid()}});
    }

    // Gone with the application: the socket's own hang-up on the way out ends nothing.
    ~Driver() override { m_socket.disconnect(); }

private:
    void send(const json &message)
    {
        m_socket.write(QByteArray::fromStdString(message.dump()) + '\n');
        m_socket.flush();
    }

    void read()
    {
        m_buffer += m_socket.readAll();
        for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            const json request = json::parse(line.begin(), line.end(), nullptr, false);
            json reply;
            try {
                if (!request.is_object())
                    throw std::runtime_error("a command is a JSON object");
                reply = run(request);
                reply["ok"] = true;
            } catch (const std::exception &e) {
                reply = {{"ok", false}, {"error", e.what()}};
            }
            if (request.is_object() && request.contains("id"))
                reply["id"] = request["id"];
            send(reply);
            if (m_closeAfterReply) {
                m_closeAfterReply = false;
                QMetaObject::invokeMethod(qApp, [] {
                    for (QWidget *w : windows())
                        w->close();
                }, Qt::QueuedConnection);
            }
        }
    }

    // Every window drawn afresh, so that the texts recorded are the ones on screen now.
    static void paintAll()
    {
        e2e::forgetDeletedWidgets();
        for (QWidget *w : windows())
            w->repaint();
    }

    static QList<Match> matches(const json &select)
    {
        paintAll();
        const QString name = qs(select.value("name", json()));
        const QString text = qs(select.value("text", json()));
        const bool contains = select.value("contains", false);
        const QString within = qs(select.value("within", json()));
        if (name.isEmpty() && text.isEmpty())
            throw std::runtime_error("a selector names a widget or a text");

        QList<Match> found;
        for (QWidget *window : windows()) {
            QList<QWidget *> all;
            collect(window, all);
            for (QWidget *w : all) {
                if (onScreen(w).isEmpty())
                    continue;
                if (!inside(w, within))
                    continue;
                const QPoint origin = w->mapTo(window, QPoint(0, 0));
                if (!name.isEmpty() && w->objectName() != name)
                    continue;
                if (text.isEmpty()) {
                    const QList<Shown> own = textsOf(w);
                    found.append({w, own.isEmpty() ? QString() : own.first().text,
                                  onScreen(w).boundingRect().translated(origin), false});
                    continue;
                }
                for (const Shown &shown : textsOf(w)) {
                    if (contains ? shown.text.contains(text) : shown.text == text)
                        found.append({w, shown.text, shown.rect.translated(origin), false});
                }
            }
        }
        // Topmost first; among them, what a press would reach before what lies under something.
        std::reverse(found.begin(), found.end());
        for (Match &m : found)
            m.covered = !reaches(m.widget, m.box);
        std::stable_partition(found.begin(), found.end(), [](const Match &m) { return !m.covered; });
        return found;
    }

    static Match one(const json &request)
    {
        const json select = request.value("select", json::object());
        const QList<Match> found = matches(select);
        const int index = select.value("index", 0);
        if (index < 0 || index >= found.size())
            throw std::runtime_error("nothing on screen matches " + select.dump());
        return found.at(index);
    }

    static QWindow *windowOf(const Match &m)
    {
        QWindow *handle = m.widget->window()->windowHandle();
        if (!handle)
            throw std::runtime_error("the widget has no window");
        return handle;
    }

    static Qt::MouseButton button(const json &request)
    {
        const std::string name = request.value("button", std::string("left"));
        return name == "right" ? Qt::RightButton : name == "middle" ? Qt::MiddleButton : Qt::LeftButton;
    }

    static QWindow *focusWindow()
    {
        if (QWindow *w = QGuiApplication::focusWindow())
            return w;
        const QList<QWidget *> shown = windows();
        if (shown.isEmpty())
            throw std::runtime_error("no window is shown");
        return shown.first()->windowHandle();
    }

    static void keys(const QKeySequence &sequence)
    {
        QWindow *window = focusWindow();
        for (int i = 0; i < sequence.count(); ++i) {
            const QKeyCombination combination = sequence[i];
            QTest::sendKeyEvent(QTest::Click, window, combination.key(), QString(), combination.keyboardModifiers());
        }
    }

    json run(const json &request)
    {
        const std::string cmd = request.value("cmd", std::string());
        if (cmd == "find") {
            json list = json::array();
            for (const Match &m : matches(request.value("select", json::object())))
                list.push_back(describe(m));
            return {{"matches", list}};
        }
        if (cmd == "texts") {
            paintAll();
            const QString within = qs(request.value("within", json()));
            json list = json::array();
            for (QWidget *window : windows()) {
                QList<QWidget *> all;
                collect(window, all);
                for (QWidget *w : all) {
                    if (onScreen(w).isEmpty() || !inside(w, within))
                        continue;
                    const QPoint origin = w->mapTo(window, QPoint(0, 0));
                    for (const Shown &shown : textsOf(w))
                        list.push_back(describe({w, shown.text, shown.rect.translated(origin), false}));
                }
            }
            return {{"texts", list}};
        }
        if (cmd == "click") {
            // Described before the press: what it opens or closes may delete the widget.
            const Match m = one(request);
            const json pressed = describe(m);
            QWindow *window = windowOf(m);
            const QPoint at = m.box.center();
            QTest::mouseMove(window, at);
            if (request.value("double", false))
                QTest::mouseDClick(window, button(request), {}, at);
            else
                QTest::mouseClick(window, button(request), {}, at);
            return pressed;
        }
        if (cmd == "drag") {
            const Match m = one(request);
            const json dragged = describe(m);
            QWindow *window = windowOf(m);
            const json by = request.value("by", json::array({0, 0}));
            const QPoint from = m.box.center();
            const QPoint delta(by.at(0).get<int>(), by.at(1).get<int>());
            const int steps = std::max(1, request.value("steps", 10));
            QTest::mouseMove(window, from);
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            for (int i = 1; i <= steps; ++i)
                QTest::mouseMove(window, from + delta * i / steps, 16);
            QTest::mouseRelease(window, Qt::LeftButton, {}, from + delta);
            return dragged;
        }
        if (cmd == "wheel") {
            const Match m = one(request);
            const json turned = describe(m);
            const json delta = request.value("delta", json::array({0, -120}));
            QWidget *window = m.widget->window();
            const QPoint at = m.box.center();
            QWidget *target = window->childAt(at);
            if (!target)
                target = window;
            QWheelEvent wheel(target->mapFrom(window, at), window->mapToGlobal(at), QPoint(),
                              QPoint(delta.at(0).get<int>(), delta.at(1).get<int>()), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
            return turned;
        }
        if (cmd == "type") {
            QWindow *window = focusWindow();
            for (const QChar c : qs(request.value("text", json()))) {
                // Printable ASCII keys carry their upper-case code point as the key code.
                const Qt::Key key = c.unicode() >= 0x20 && c.unicode() < 0x7f ? Qt::Key(c.toUpper().unicode())
                                                                               : Qt::Key_unknown;
                QTest::sendKeyEvent(QTest::Click, window, key, QString(c), Qt::NoModifier);
            }
            return json::object();
        }
        if (cmd == "key") {
            const QKeySequence sequence(qs(request.value("keys", json())), QKeySequence::PortableText);
            if (sequence.isEmpty())
                throw std::runtime_error("not a key sequence: " + request.value("keys", json()).dump());
            keys(sequence);
            return json::object();
        }
        if (cmd == "paste") {
            QGuiApplication::clipboard()->setText(qs(request.value("text", json())));
            const QList<QKeySequence> paste = QKeySequence::keyBindings(QKeySequence::Paste);
            if (paste.isEmpty())
                throw std::runtime_error("the platform has no paste keys");
            keys(paste.first());
            return json::object();
        }
        if (cmd == "focus") {
            QWidget *w = QApplication::focusWidget();
            if (!w)
                return {{"focus", nullptr}};
            const QList<Shown> own = textsOf(w);
            return {{"focus", describe({w, own.isEmpty() ? QString() : own.first().text,
                                         QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()), false})}};
        }
        if (cmd == "routes")
            return {{"routes", routes()}};
        if (cmd == "grab") {
            const QList<QWidget *> shown = windows();
            if (shown.isEmpty())
                throw std::runtime_error("no window is shown");
            const QImage picture = shown.first()->grab().toImage();
            if (!picture.save(qs(request.value("path", json())), "PNG"))
                throw std::runtime_error("the picture could not be written");
            return {{"width", picture.width()}, {"height", picture.height()}};
        }
        if (cmd == "radio")
            return radio();
        if (cmd == "close") {
            m_closeAfterReply = true;
            return json::object();
        }
        throw std::runtime_error("unknown command " + cmd);
    }

    // The route pages under the shell, bottom first, without pages still sliding out after a pop.
    static json routes()
    {
        json list = json::array();
        for (QWidget *window : windows()) {
            for (QWidget *shell : window->findChildren<QWidget *>()) {
                if (!shell->inherits("tk::Shell"))
                    continue;
                for (QObject *child : shell->children()) {
                    auto *page = qobject_cast<QWidget *>(child);
                    if (!page || !page->inherits("tk::detail::RoutePage") ||
                        page->testAttribute(Qt::WA_TransparentForMouseEvents))
                        continue;
                    list.push_back({{"name", ss(routeOf(page))},
                                    {"dialog", page->inherits("tk::detail::DialogPage")},
                                    {"visible", page->isVisible()}});
                }
            }
        }
        return list;
    }

    static json radio()
    {
        auto simulated = std::dynamic_pointer_cast<ble::SimulatedRadio>(ble::Radio::shared());
        if (!simulated)
            throw std::runtime_error("the program does not run the simulated radio");
        auto advertisement = [](const tk::BleAdvertiseRequest &request) {
            json uuids = json::array();
            for (const QString &uuid : request.data.allServiceUuids())
                uuids.push_back(ss(uuid));
            return json{{"service_uuids", uuids},
                        {"local_name", ss(request.data.localName.value_or(QString()))},
                        {"manufacturer_data", ss(QString::fromLatin1(request.data.manufacturerData.value_or(QByteArray()).toHex()))}};
        };
        json all = json::array();
        for (const tk::BleAdvertiseRequest &request : simulated->advertisements())
            all.push_back(advertisement(request));
        const auto current = simulated->currentAdvertisement();
        return {{"advertisements", all}, {"advertising", simulated->isAdvertising()},
                {"current", current ? advertisement(*current) : json()}};
    }

    QLocalSocket m_socket;
    QByteArray m_buffer;
    bool m_closeAfterReply = false;
};

void startDriver()
{
    const QByteArray name = qgetenv(kSocketVariable);
    // Nothing that this program starts inherits the driver.
    qunsetenv(kSocketVariable);
    qunsetenv("LD_PRELOAD");
    if (name.isEmpty() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // On the first turn of the event loop: the application is fully built by then.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [name] {
        new Driver(QString::fromLocal8Bit(name));
    }, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
