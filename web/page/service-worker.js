// The site kept for playing offline. Every build has a cache of its own
// name, filled from the network past the browser's HTTP cache (a plain
// static server's dates must not hand a new worker an old build's files),
// and a new build's worker drops the caches of the old ones. The page is
// asked of the network first, so a new build's page comes at the next
// visit; it names the program's files after their contents, so they are
// never an old build's, and everything else is served from the cache.
const cache_name = '@CACHE_NAME@';
const site_files = [@SITE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cache_name)
                      .then((cache) => cache.addAll(site_files.map(
                          (name) => new Request(name, { cache: 'reload' }))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(
                          names.filter((name) => name.startsWith('vexilar-tirven-') &&
                                                 name !== cache_name)
                              .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// The page's address may carry ?mute: it is the same page.
const kept = (request) => caches.open(cache_name)
                              .then((cache) => cache.match(request, { ignoreSearch: true }));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request, { cache: 'no-store' })
                          .catch(() => kept(request).then((page) => page || kept('./'))));
    return;
  }
  // A cache that does not answer at once is asked again after the network.
  event.respondWith(kept(request)
                        .catch(() => undefined)
                        .then((found) => found || fetch(request).catch(() => kept(request))));
});
