// Keeps the game playable offline after the first visit: every file of this version is cached
// when the worker installs, the page is fetched fresh when the network answers, and the
// versioned files (their names hold their hash) come from the cache.
'use strict';
var VERSION = 'brovik-{{VERSION}}';
var FILES = {{FILES}};

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(VERSION)
    .then(function(cache) { return cache.addAll(FILES); })
    .then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys()
    .then(function(keys) {
      return Promise.all(keys.filter(function(key) {
        return key.indexOf('brovik-') === 0 && key !== VERSION;
      }).map(function(key) { return caches.delete(key); }));
    })
    .then(function() { return self.clients.claim(); }));
});

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).catch(function() {
      return caches.match('./', {ignoreSearch: true});
    }));
    return;
  }
  event.respondWith(caches.match(request, {ignoreSearch: true}).then(function(hit) {
    return hit || fetch(request);
  }));
});
