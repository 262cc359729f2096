#include "app/wiring/Wiring.h"

#include "core/Common.h"
#include "platform/Bus.h"
#include "platform/Seam.h"

#include <QSet>
#include <memory>

namespace Wiring {

void WireEmptySeamReport() {
    // Each installation reports each name once, from its own start.
    auto reported = std::make_shared<QSet<QString>>();
    Platform::Seams::SetEmptyHandler([reported](const QString& name, const QStringList& arguments) {
        static bool reporting = false;
        if (reporting) {
            // The error log's own seams, empty while it writes this report.
            qWarning("seam %s is empty", qPrintable(name));
            return;
        }
        reporting = true;
        QStringList shown;
        for (const QString& a : arguments) shown << Platform::Bus::Printable(a);
        Common::DebugLog(QStringLiteral("seam ") + name + QStringLiteral(": ") + shown.join(QStringLiteral(", ")));
        if (!reported->contains(name)) {
            reported->insert(name);
            // Any empty seam but a known gap is a wiring fault. A known gap
            // stays in the trace: an error log written at every start would
            // put "see error log" into every caption.
            const QString reason = SeamGapReason(name);
            if (!reason.isEmpty())
                Common::DebugLog(QStringLiteral("seam ") + name + QStringLiteral(" did nothing: ") + reason);
            else
                Common::ReportError(Common::kObjectVariableNotSet, name);
        }
        reporting = false;
    });
}

}  // namespace Wiring
