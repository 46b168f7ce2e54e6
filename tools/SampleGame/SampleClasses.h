#pragma once

// The classes the sample game's files hold, registered as the player registers them: the sample
// tool writes its files with them and the tests read the files back with them.
void RegisterSampleGameClasses();
