// The page's side of the web host, run before the program starts: its
// folder in the browser's storage, its output on the page, sound on the
// person's first key or click. The page sets Module.planorProgram (and
// Module.arguments) before loading the program's script.
(function () {
  const program = Module.planorProgram || 'program';
  // Where the program runs: kept in the browser's storage across reloads.
  const home = '/planor/' + program;
  const AUDIO_RATE_HZ = 44100;
  const AUDIO_BLOCK = 2048;            // samples a Web Audio callback asks for
  const AUDIO_RING = AUDIO_RATE_HZ;    // one second
  const AUDIO_MAX_QUEUED = AUDIO_RATE_HZ / 5;  // more than this is late: the oldest goes

  function say(text) {
    const out = document.getElementById('output');
    if (out) out.textContent += text + '\n';
  }
  Module.planorHome = home;
  Module.print = function (line) { say(line); console.log(line); };
  Module.printErr = function (line) { say(line); console.warn(line); };
  // No standard input on a page unless it gives some (the query, for a
  // program that asks): line input sees its end at once.
  if (!Module.stdin) Module.stdin = function () { return null; };

  let syncing = false, again = false;
  Module.planorSyncFiles = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) say('planor: the browser did not keep the files: ' + err);
      if (Module.planorFilesChanged) Module.planorFilesChanged();
      if (again) { again = false; Module.planorSyncFiles(); }
    });
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdirTree(home);
    FS.mount(IDBFS, {}, home);
    Module.addRunDependency('planor-files');
    FS.syncfs(true, function (err) {
      if (err) say('planor: the browser did not give back the saved files: ' + err);
      Module.removeRunDependency('planor-files');
    });
  });
  // By now the data is preloaded and the saved files are back: the data
  // joins the program's folder wherever the person has no file of its name.
  Module.onRuntimeInitialized = function () {
    let names = [];
    try { names = FS.readdir('/data'); } catch (e) { /* a program without data */ }
    for (const name of names) {
      if (name === '.' || name === '..') continue;
      const to = home + '/' + name;
      if (!FS.analyzePath(to).exists) FS.writeFile(to, FS.readFile('/data/' + name));
    }
    FS.chdir(home);
    if (Module.planorStarted) Module.planorStarted();
  };
  Module.onExit = function (code) {
    Module.planorSyncFiles();
    if (Module.planorEnded) Module.planorEnded(code);
  };

  // Sound: the mixer's 16-bit samples into a ring that Web Audio drains.
  let audio = null;
  const ring = new Float32Array(AUDIO_RING);
  let readAt = 0, queued = 0;
  function pull(e) {
    const out = e.outputBuffer.getChannelData(0);
    for (let i = 0; i < out.length; ++i) {
      if (queued > 0) {
        out[i] = ring[readAt];
        readAt = (readAt + 1) % AUDIO_RING;
        --queued;
      } else {
        out[i] = 0;
      }
    }
  }
  function startSound() {
    if (audio) {
      if (audio.state === 'suspended') audio.resume();
      return;
    }
    try {
      audio = new AudioContext({ sampleRate: AUDIO_RATE_HZ });
    } catch (e) {
      say('planor: no sound: the browser cannot play ' + AUDIO_RATE_HZ + ' Hz (' + e.message + ')');
      audio = false;
      return;
    }
    const node = audio.createScriptProcessor(AUDIO_BLOCK, 0, 1);
    node.onaudioprocess = pull;
    node.connect(audio.destination);
  }
  for (const type of ['keydown', 'mousedown', 'touchend'])
    document.addEventListener(type, startSound, { capture: true });
  Module.planorAudioPush = function (samples) {
    if (!audio) return;
    for (let i = 0; i < samples.length; ++i) {
      ring[(readAt + queued) % AUDIO_RING] = samples[i] / 32768;
      if (queued < AUDIO_RING) ++queued; else readAt = (readAt + 1) % AUDIO_RING;
    }
    if (queued > AUDIO_MAX_QUEUED) {
      readAt = (readAt + queued - AUDIO_MAX_QUEUED) % AUDIO_RING;
      queued = AUDIO_MAX_QUEUED;
    }
  };
})();
