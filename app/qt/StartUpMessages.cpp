#include "app/qt/StartUpMessages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorvale {
namespace {

constexpr const char* kNeedsDisplay =
    "Quorvale needs an X display, or Wayland with Qt's Wayland plugin, to show its window.\n";

// A message as Qt gave it; the context's texts are copied, since Qt's may not outlive the call.
struct HeldMessage {
    QtMsgType type;
    std::string file;
    int line;
    std::string function;
    std::string category;
    QString text;
};

QtMessageHandler qtHandler = nullptr;
std::vector<HeldMessage> held;

std::string Copy(const char* text) {
    return text != nullptr ? text : "";
}

// Qt's one fatal failure while the application is constructed is that no platform plugin could
// start, which it would follow with an abort.
void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Nothing is left to do should the line not get out: the program ends either way.
        static_cast<void>(std::fputs(kNeedsDisplay, stderr));
        static_cast<void>(std::fflush(stderr));
        std::_Exit(EXIT_FAILURE);
    }
    held.push_back({type, Copy(context.file), context.line, Copy(context.function),
                    Copy(context.category), text});
}

} // namespace

void HoldStartUpMessages() {
    qtHandler = qInstallMessageHandler(&Hold);
}

void PassOnStartUpMessages() {
    qInstallMessageHandler(qtHandler);
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file.c_str(), message.line,
                                         message.function.c_str(), message.category.c_str());
        qtHandler(message.type, context, message.text);
    }
    held.clear();
}

} // namespace quorvale
