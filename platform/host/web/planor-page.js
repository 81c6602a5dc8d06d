// The page around a program: its arguments from the URL's query, the
// status line, the full-screen button, the pointer-lock hint and the
// panel of the program's files (download and upload). Loaded before the
// program's script; page_pre.js inside that script does the rest.
(function () {
  // "?5+PIC.PCX": the words of the query, as a command line or as lines
  // typed at the program's prompt, whichever the page says.
  const words = decodeURIComponent(location.search.slice(1).replace(/\+/g, ' '))
    .split(/\s+/).filter(Boolean);
  if (Module.planorQuery === 'arguments') {
    Module.arguments = words;
  } else if (Module.planorQuery === 'input' && words.length) {
    const typed = new TextEncoder().encode(words.join('\n') + '\n');
    let at = 0;
    Module.stdin = function () { return at < typed.length ? typed[at++] : null; };
  }
  const status = document.getElementById('status');
  function setStatus(text) { status.textContent = text; }
  Module.setStatus = function (text) { if (text) setStatus(text); };
  Module.planorStarted = function () {
    setStatus('running' + (words.length ? ' (' + words.join(' ') + ')' : ''));
    listFiles();
  };
  Module.planorEnded = function (code) {
    setStatus('ended (exit code ' + code + '): reload the page to start it again');
  };
  Module.onAbort = function (what) { setStatus('stopped by an error: ' + what); };

  document.getElementById('fullscreen').onclick = function () {
    document.getElementById('screen').requestFullscreen();
  };
  document.getElementById('canvas').addEventListener('contextmenu', function (e) { e.preventDefault(); });
  Module.planorCaptureChanged = function (wanted, locked) {
    document.getElementById('capture').hidden = !wanted || locked;
  };

  const files = document.getElementById('files');
  const list = document.getElementById('file-list');
  function listFiles() {
    if (files.dataset.wanted !== '1' || !Module.planorHome) return;
    files.hidden = false;
    list.textContent = '';
    const home = Module.planorHome;
    for (const name of Module.FS.readdir(home).sort()) {
      const path = home + '/' + name;
      if (!Module.FS.isFile(Module.FS.stat(path).mode)) continue;
      const item = document.createElement('li');
      item.textContent = name + ' (' + Module.FS.stat(path).size + ' bytes)';
      const get = document.createElement('button');
      get.type = 'button';
      get.textContent = 'Download';
      get.onclick = function () {
        const url = URL.createObjectURL(new Blob([Module.FS.readFile(path)]));
        const a = document.createElement('a');
        a.href = url;
        a.download = name;
        a.click();
        setTimeout(function () { URL.revokeObjectURL(url); }, 0);
      };
      item.appendChild(get);
      list.appendChild(item);
    }
  }
  Module.planorFilesChanged = listFiles;
  document.getElementById('upload').onchange = async function (e) {
    for (const f of e.target.files)
      Module.FS.writeFile(Module.planorHome + '/' + f.name, new Uint8Array(await f.arrayBuffer()));
    e.target.value = '';
    Module.planorSyncFiles();
  };
})();
