#pragma once

// Registers the GUI element, GUI texture and GUI layer script calls, one by one.
void RegisterGUIElementBindings();
