#pragma once

// The managed mirrors of the records the 2D physics calls pass by reference (the hit and the joint
// records) against the native ones, once the engine assembly is loaded; false, each difference
// logged, when one differs. The unit's registration runs it on every load.
bool CheckPhysics2DRecordLayouts();
