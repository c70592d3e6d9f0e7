// The page's side of web_page.h: the program's waits hand the thread back to the browser
// (Asyncify unwinds the program's stack and winds it up again when the wait is over).
mergeInto(LibraryManager.library, {
  wxowl_sleep_until: function (pageMs) {
    // A program behind its deadline runs on; the call that ends a wait (Rewinding) must reach handleSleep.
    if (Asyncify.state === Asyncify.State.Normal && WxOwl.runsOn(pageMs)) return;
    return Asyncify.handleSleep(function (wakeUp) {
      WxOwl.sleepUntil(pageMs, wakeUp);
    });
  },
  wxowl_wait_key: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      WxOwl.waitKey(wakeUp);
    });
  },
  wxowl_play: function (samples, count, at) {
    WxOwl.play(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), at);
  },
  wxowl_storage: function (quota, usage) {
    return Asyncify.handleSleep(function (wakeUp) {
      WxOwl.storage(function (estimate) {
        if (!estimate) return wakeUp(0);
        HEAPF64[quota >> 3] = estimate.quota;
        HEAPF64[usage >> 3] = estimate.usage;
        wakeUp(1);
      });
    });
  },
  wxowl_ended: function (status, line) {
    WxOwl.ended(status, UTF8ToString(line));
  },
});
