#pragma once
// The records' saving in a browser, where no thread may wait on a file: the
// frame loop gives the stores their turn, and the page's IndexedDB copy of the
// records folder is brought up to date after every save.
namespace sky::web {

// Saves every store whose oldest unsaved write is older than a short gathering
// time (well inside the second a closed tab may lose). Called once a frame.
void saveRecordsIfDue();
// Saves every store with unsaved writes now (the page is going out of sight).
void flushRecordsNow();

}  // namespace sky::web
