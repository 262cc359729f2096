/*
 * Keeps one list of the live seams, joined on construction and left on destruction, and passes a
 * call to an empty seam to the set handler or else to a Qt warning.
 */
#include "platform/Seam.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace Platform {
namespace {

struct Registry {
    std::vector<SeamBase*> seams;
    Seams::EmptyHandler handler;
};

Registry& registry() {
    // Made on first use, so a seam that is a static of another source file can register whatever
    // the order of initialisation.
    static Registry r;
    return r;
}

}  // namespace

SeamBase::SeamBase(const char* name) : name_(name) { registry().seams.push_back(this); }

// A copy needs its own entry, because the destructor removes by address.
SeamBase::SeamBase(const SeamBase& other) : name_(other.name_) { registry().seams.push_back(this); }

SeamBase::~SeamBase() {
    auto& seams = registry().seams;
    seams.erase(std::remove(seams.begin(), seams.end(), this), seams.end());
}

void SeamBase::CalledEmpty(const QStringList& arguments) const {
    const Registry& r = registry();
    if (r.handler) r.handler(QString::fromLatin1(name_), arguments);
    else qWarning("seam %s is empty (%s)", name_, qPrintable(arguments.join(QLatin1Char(','))));
}

namespace Seams {

std::vector<SeamBase*> All() { return registry().seams; }

SeamBase* Find(const QString& name) {
    // When copies share a name, the one registered first is found.
    for (SeamBase* s : registry().seams)
        if (name == QLatin1String(s->Name())) return s;
    return nullptr;
}

void SetEmptyHandler(EmptyHandler handler) { registry().handler = std::move(handler); }

void ClearAll(const QString& prefix) {
    for (SeamBase* s : registry().seams)
        if (QString::fromLatin1(s->Name()).startsWith(prefix)) s->Clear();
}

}  // namespace Seams
}  // namespace Platform
