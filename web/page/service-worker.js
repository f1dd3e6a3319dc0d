// Cache first: the site's files are kept at the first visit and served from
// the cache from then on, so the game plays offline. Every build has a cache
// of its own name, and a new build's worker drops the caches of the old ones.
const cache_name = '@CACHE_NAME@';
const site_files = [@SITE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cache_name)
                      .then((cache) => cache.addAll(site_files))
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

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  // The page's address may carry ?mute: it is the same page.
  event.respondWith(caches.open(cache_name)
                        .then((cache) => cache.match(event.request, { ignoreSearch: true }))
                        .then((kept) => kept || fetch(event.request)));
});
