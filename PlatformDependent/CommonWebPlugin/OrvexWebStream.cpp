#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"

void OrvexWebStream::UpdateAllOrvexWebStreams() {}
