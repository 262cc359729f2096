#include "core/GreatCircle.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/GeodesyState.h"

#include <cmath>

namespace TarvelModule {
namespace {

// The limit as the single-precision constant it has always been.
const double kCoincidence = double(0.999999f);
constexpr double kCoincidentRadians = 1e-9;  // 6 mm
constexpr double kOnAPole = 1e-5;            // cos of a latitude 2 arc seconds from a pole
constexpr double kAntipodalKm = 3.14159 * kEarthRadiusKm;  // 20015.06989
constexpr int32_t kAntipodalShownKm = 20015;
constexpr int32_t kAntipodalShownMi = 12437;

// Whole part, but a value a hair below a whole number (as exact cases such
// as due east come out of the arithmetic) counts as that number.
constexpr double kHair = 1e-6;
int16_t truncated(double degrees) { return int16_t(std::trunc(degrees + kHair)); }

}  // namespace

PathVector SolvePath(const Position& from, const Position& to) {
    PathVector v;
    // North and east positive from here on.
    const double phi1 = -RadiansOf(from.Latitude), lambda1 = RadiansOf(from.Longitude);
    const double phi2 = -RadiansOf(to.Latitude), lambda2 = RadiansOf(to.Longitude);
    const double dLambda = lambda2 - lambda1;
    const double cosd = std::sin(phi1) * std::sin(phi2) + std::cos(phi2) * std::cos(phi1) * std::cos(dLambda);
    // sin d from the two sides of the triangle: with cosd alone (and an arc
    // cosine offset by 1.570795) neighbours within 9 km came out as one point.
    const double east = std::cos(phi2) * std::sin(dLambda);
    const double north = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
    const double sind = std::hypot(east, north);
    // Whole minutes put two distinct positions half a metre apart at least.
    if (sind < kCoincidentRadians && cosd > 0) {
        v.coincident = true;
        return v;
    }
    if (cosd < -kCoincidence) {
        v.antipodal = true;
        v.distanceKm = kAntipodalKm;
        return v;
    }
    const double d = std::atan2(sind, cosd);
    v.distanceKm = d * kEarthRadiusKm;

    // From a pole every way is south (north from the south pole); pi as
    // 3.14159 leaves such a QTH a quarter metre off it, which would give the
    // heading from that spot instead.
    const double cosB = (std::sin(phi2) - cosd * std::sin(phi1)) / (sind * std::cos(phi1));
    double b = 0;
    if (std::cos(phi1) < kOnAPole) b = phi1 > 0 ? 180 : 0;
    else if (!std::isfinite(cosB) || cosB > kCoincidence) b = 0;
    else if (cosB < -kCoincidence) b = 180;
    else b = ArcCosine(cosB) * kDegreesPerRadian;

    if (std::sin(dLambda) > 0) {
        v.shortHeading = b;
        v.longHeading = b + 180;
    } else {
        v.shortHeading = 360 - b;
        v.longHeading = 180 - b;
    }
    v.shortPath = truncated(v.shortHeading);
    v.longPath = truncated(v.longHeading);
    return v;
}

int32_t ShownDistance(const PathVector& v, bool miles) {
    if (v.coincident) return 0;
    if (v.antipodal) return miles ? kAntipodalShownMi : kAntipodalShownKm;
    return int32_t(std::trunc((miles ? v.distanceKm * kMilesPerKm : v.distanceKm) + kHair));
}

namespace {
void showDistances(const PathVector& v) {
    GetGeodesyHooks().setMainText(MainBoxes::Distance, QString::number(ShownDistance(v, GetGeodesyHooks().distanceInMiles())));
    ComputeLongpathDX();
}
}  // namespace

void ComputeVector() {
    Common::GuardVoid(QStringLiteral("TarvelModule.ComputeVector"), [] {
        const GeodesyState& st = Geodesy();
        const PathVector v = SolvePath(st.QTHPosition, st.CurrentPosition);
        GetGeodesyHooks().setMainText(MainBoxes::ShortPath, QString::number(v.shortPath));
        GetGeodesyHooks().setMainText(MainBoxes::Longpath, QString::number(v.longPath));
        showDistances(v);
    });
}

void ComputeLongpathDX() {
    Common::GuardVoid(QStringLiteral("TarvelModule.ComputeLongpathDX"), [] {
        bool ok = false;
        int32_t d = GetGeodesyHooks().mainText(MainBoxes::Distance).trimmed().toInt(&ok);
        if (!ok) d = 0;
        const int32_t circumference = GetGeodesyHooks().distanceInMiles() ? kCircumferenceMi : kCircumferenceKm;
        GetGeodesyHooks().setMainText(MainBoxes::LPDistance, QString::number(circumference - d));
    });
}

int16_t ShortPath(const Position& pos) {
    return Common::Guard(
        QStringLiteral("TarvelModule.ShortPath"),
        [&]() -> int16_t {
            const PathVector v = SolvePath(Geodesy().QTHPosition, pos);
            return v.shortPath;
        },
        int16_t(0));
}

void UpdateDistanceUnit() {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateDistanceUnit"), [] {
        const bool miles = GetGeodesyHooks().distanceInMiles();
        const QString unit = miles ? QStringLiteral("mi") : QStringLiteral("km");
        const QString words = miles ? QStringLiteral("miles") : QStringLiteral("kilometers");
        GetGeodesyHooks().setMainText(MainBoxes::DistanceLabel, QStringLiteral("SP DX (%1)").arg(unit));
        GetGeodesyHooks().setMainText(MainBoxes::LPDistanceLabel, QStringLiteral("LP DX (%1)").arg(unit));
        GetGeodesyHooks().setMainToolTip(MainBoxes::Distance,
                             QStringLiteral("short path distance (in %1) from your QTH to the designated position").arg(words));
        GetGeodesyHooks().setMainToolTip(MainBoxes::LPDistance,
                             QStringLiteral("long path distance (in %1) from your QTH to the designated position").arg(words));
        // Only the distances follow the unit: a heading typed since the point
        // was designated stays (after a bare bearing there is no point at all).
        const GeodesyState& st = Geodesy();
        if (st.CurrentBearingSelected && st.CurrentLocationSelected) showDistances(SolvePath(st.QTHPosition, st.CurrentPosition));
    });
}

void SetDistanceKind(bool showShortPath) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetDistanceKind"), [=] {
        GetGeodesyHooks().setMainVisible(MainBoxes::Distance, showShortPath);
        GetGeodesyHooks().setMainVisible(MainBoxes::DistanceLabel, showShortPath);
        GetGeodesyHooks().setMainVisible(MainBoxes::LPDistance, !showShortPath);
        GetGeodesyHooks().setMainVisible(MainBoxes::LPDistanceLabel, !showShortPath);
    });
}

}  // namespace TarvelModule
