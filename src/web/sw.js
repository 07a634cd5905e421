// The page's files kept for when the network is gone: each is fetched from the site
// as usual, and only when that fails answered from what the last visit kept.
'use strict';

const CACHE = 'zilvart-page';
const FILES = ['./', 'index.html', 'zilvart.js', 'zilvart.wasm', 'favicon.svg',
               'manifest.webmanifest'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

function kept(url) {
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || './';
  return FILES.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  // The page itself, whatever its query (?tape=), is the one index.html.
  const name = request.mode === 'navigate' ? (kept(url) ? 'index.html' : null) : kept(url);
  if (!name) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok && response.type === 'basic') {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(name === './' ? 'index.html' : name, copy));
    }
    return response;
  }).catch(() => caches.open(CACHE)
    .then((cache) => cache.match(name === './' ? 'index.html' : name))
    .then((hit) => hit || Response.error())));
});
