#pragma once
// The event pump of long drawing loops. Pumping after every item keeps the
// program responsive but costs more than the drawing itself once items
// number in the thousands; pumping when a slice of time has passed keeps it
// just as responsive (a click waits at most one slice) at a fraction of the
// cost.
namespace TarvelModule {

constexpr int kPumpSliceMs = 10;

// Runs pending events when kPumpSliceMs have passed since the last pump.
// Returns true when it did pump (the caller then looks at what may have
// changed meanwhile).
bool PumpEventsSometimes();
// A shorter slice (0: every call pumps) lets a test place a turn of the loop exactly.
void SetPumpSliceForTests(int ms);

}  // namespace TarvelModule
