// The page around the game: fetches ZELKO.PIC (and a recording to replay),
// puts them in the game's file system, starts the game (zelko.js), and
// gives the web host its screen: the text screen, the canvas, full screen,
// screenshots, and the recording when the game has ended.
'use strict';
(function () {
  const gameScreen = document.getElementById('screen');
  const text = document.getElementById('text');
  const canvas = document.getElementById('picture');
  const context = canvas.getContext('2d', { alpha: false });
  const status = document.getElementById('status');
  const recordingButton = document.getElementById('recording');
  const againButton = document.getElementById('again');
  const replayInput = document.getElementById('replay-file');

  // The recordings the reader takes (record/recording.h, kMaxFileBytes).
  const kMaxRecordingBytes = 16 << 20;
  const kReplayKey = 'zelko-replay';

  let image = null;  // ImageData on the game's memory
  let recordingUrl = null;
  let ended = false;

  // The text screen shows what the game writes to its console and its error
  // stream, as a terminal does; the bar shows the last line.
  function say(line, isError) {
    text.textContent += line + '\n';
    text.scrollTop = text.scrollHeight;
    status.textContent = line;
    status.classList.toggle('error', !!isError);
  }

  function timestamp() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' + two(d.getHours()) +
      two(d.getMinutes()) + two(d.getSeconds());
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // What the host asks of the page (src/platform/web/screen.cpp, host.cpp).
  const page = {
    areaWidth() { return Math.floor(gameScreen.getBoundingClientRect().width * devicePixelRatio); },
    areaHeight() { return Math.floor(gameScreen.getBoundingClientRect().height * devicePixelRatio); },
    // The canvas at (x, y), w x h device pixels: one canvas pixel a pixel of the display.
    place(x, y, w, h) {
      canvas.width = w;
      canvas.height = h;
      canvas.style.left = x / devicePixelRatio + 'px';
      canvas.style.top = y / devicePixelRatio + 'px';
      canvas.style.width = w / devicePixelRatio + 'px';
      canvas.style.height = h / devicePixelRatio + 'px';
      image = null;
    },
    // The picture is w x h pixels at `pointer`; the part at (x, y), dw x dh changed.
    draw(heap, pointer, w, h, x, y, dw, dh) {
      if (!image || image.data.buffer !== heap.buffer || image.data.byteOffset !== pointer) {
        image = new ImageData(new Uint8ClampedArray(heap.buffer, pointer, w * h * 4), w, h);
      }
      context.putImageData(image, 0, 0, x, y, dw, dh);
      // For the benchmark: from the page's start to the first picture.
      if (Module.firstPictureAt === undefined) Module.firstPictureAt = performance.now();
    },
    showPicture(on) {
      canvas.style.display = on ? 'block' : 'none';
      text.style.display = on ? 'none' : 'block';
    },
    screenshot() {
      canvas.toBlob((blob) => { if (blob) download(blob, 'zelko-' + timestamp() + '.png'); }, 'image/png');
    },
    toggleFullscreen() {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else if (gameScreen.requestFullscreen) {
        gameScreen.requestFullscreen().catch((e) => say('zelko: full screen refused: ' + e.message, true));
      }
    },
    ended(code) {
      ended = true;
      page.showPicture(false);
      let bytes = null;
      try { bytes = Module.FS.readFile('/zelko.zrec'); } catch (e) { /* a replay makes no recording */ }
      if (bytes) {
        Module.recording = bytes;
        recordingUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
        recordingButton.disabled = false;
      }
      Module.exitCode = code;
      againButton.hidden = false;
    },
  };

  // A file name for the game's file system, from a name the outside chose.
  function safeName(name) {
    const base = String(name).split(/[/\\]/).pop().replace(/[^A-Za-z0-9._-]/g, '_').slice(0, 80);
    return base && base !== '.' && base !== '..' ? base : 'recording.zrec';
  }

  function fetchBytes(url, what) {
    return fetch(url, { cache: 'no-cache', credentials: 'same-origin' }).then((answer) => {
      if (!answer.ok) throw new Error(what + ': the server answered ' + answer.status + ' ' + answer.statusText);
      return answer.arrayBuffer();
    }, (e) => { throw new Error(what + ': cannot be fetched (' + e.message + ')'); })
      .then((buffer) => new Uint8Array(buffer));
  }

  // The recording to replay: one dropped on the page or chosen (kept over
  // the reload that starts its replay), or one named in the address.
  function replaySource() {
    const kept = sessionStorage.getItem(kReplayKey);
    if (kept) {
      sessionStorage.removeItem(kReplayKey);
      try {
        const { name, data } = JSON.parse(kept);
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        return Promise.resolve({ name: safeName(name), bytes });
      } catch (e) {
        return Promise.reject(new Error('the recording handed over to this page cannot be read'));
      }
    }
    const param = new URLSearchParams(location.search).get('replay');
    if (param === null) return Promise.resolve(null);
    let url;
    try {
      url = new URL(param, location.href);
    } catch (e) {
      return Promise.reject(new Error('replay=' + param + ': not an address'));
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') {
      return Promise.reject(new Error('replay=' + param + ': only http and https addresses are fetched'));
    }
    return fetchBytes(url, param).then((bytes) => {
      if (bytes.length > kMaxRecordingBytes) throw new Error(param + ': too large to be a recording');
      return { name: safeName(url.pathname), bytes };
    });
  }

  function replayFile(file) {
    if (file.size > kMaxRecordingBytes) {
      say('zelko: ' + file.name + ': too large to be a recording', true);
      return;
    }
    file.arrayBuffer().then((buffer) => {
      let binary = '';
      const bytes = new Uint8Array(buffer);
      for (let i = 0; i < bytes.length; i += 0x8000) {
        binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      }
      try {
        sessionStorage.setItem(kReplayKey, JSON.stringify({ name: file.name, data: btoa(binary) }));
      } catch (e) {
        say('zelko: ' + file.name + ': too large to hand to a new game here', true);
        return;
      }
      // A page asked to replay fast replays the dropped recording fast too.
      location.href = location.pathname + (new URLSearchParams(location.search).has('fast') ? '?fast' : '');
    });
  }

  function start(pic, replay) {
    const args = [];
    if (replay) {
      args.push('--replay', 'replays/' + replay.name);
      if (new URLSearchParams(location.search).has('fast')) args.push('--full-speed');
    }
    window.Module = {
      arguments: args,
      print: (line) => say(line, false),
      printErr: (line) => say(line, true),
      page,
      preRun: [() => {
        if (pic) Module.FS.writeFile('/ZELKO.PIC', pic);
        if (replay) {
          Module.FS.mkdir('/replays');
          Module.FS.writeFile('/replays/' + replay.name, replay.bytes);
        }
      }],
      // For the page's tests and benchmark.
      stats(reset) { return JSON.parse(Module.UTF8ToString(Module._zelko_web_stats(reset ? 1 : 0))); },
      replayReport() { return JSON.parse(Module.UTF8ToString(Module._zelko_web_replay_report())); },
      shownFrame() {
        const at = Module._zelko_web_shown_frame();
        const heap = Module.HEAPU8;
        return {
          vram: heap.slice(at, at + 64000),
          dac: heap.slice(at + 64000, at + 64768),
          width: Module.HEAP32[(at + 64768) >> 2],
          height: Module.HEAP32[(at + 64772) >> 2],
        };
      },
    };
    const script = document.createElement('script');
    script.src = 'zelko.js';
    script.onerror = () => say('zelko: zelko.js cannot be loaded', true);
    document.body.appendChild(script);
  }

  function playAgain() { location.href = location.pathname; }

  // Buttons never take the keyboard from the game's screen.
  for (const control of document.querySelectorAll('#bar button, #bar label')) {
    control.addEventListener('mousedown', (e) => e.preventDefault());
  }
  document.getElementById('fullscreen').addEventListener('click', () => page.toggleFullscreen());
  document.getElementById('screenshot').addEventListener('click', () => page.screenshot());
  recordingButton.addEventListener('click', () => {
    if (recordingUrl) download(new Blob([Module.recording]), 'zelko-' + timestamp() + '.zrec');
  });
  againButton.addEventListener('click', playAgain);
  replayInput.addEventListener('change', () => { if (replayInput.files[0]) replayFile(replayInput.files[0]); });
  gameScreen.addEventListener('keydown', (e) => {
    if (ended && e.key === 'Enter') playAgain();
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    const file = e.dataTransfer.files[0];
    if (file) replayFile(file);
  });
  gameScreen.focus();

  // ZELKO.PIC that cannot be fetched is told here; the game then reports
  // the missing file as it does anywhere.
  const pic = fetchBytes('ZELKO.PIC', 'ZELKO.PIC').catch((e) => {
    say('zelko: ' + e.message, true);
    return null;
  });
  Promise.all([pic, replaySource()]).then(([bytes, replay]) => start(bytes, replay), (e) => {
    say('zelko: ' + e.message, true);
    againButton.hidden = false;
    ended = true;
  });
})();
