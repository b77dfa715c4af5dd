// The empty compiled application, as the kestova program links it.
#include "tools/emptyapp/EmptyApp.cpp"
