#include "messaging/MessagingSeams.h"

#include "core/Common.h"
#include "platform/Bus.h"

namespace Messaging {

Seams& GetSeams() {
    static Seams s;
    return s;
}

void ResetSeams() { GetSeams() = Seams{}; }

void SeamMissing(const QString& name, const QStringList& arguments) {
    QStringList shown;
    for (const QString& a : arguments) shown << Platform::Bus::Printable(a);
    Common::DebugLog(QStringLiteral("seam ") + name + QStringLiteral(": ") + shown.join(QStringLiteral(", ")));
}

}  // namespace Messaging
