// Runs in an editable page: for each body of BODIES (as the pipeline makes
// them), the page shows it and takes it in, then every key of KEYS goes to
// every text position, each from the body as shown, through the page's own
// key handling (a beforeinput event as the web view sends it). Answers, for
// each body, the trials as [text node index, offset, key index, kind, posted
// source or null, the page's text after it, whether the place is inside its
// text node], kind being 'local' (the page showed the edit itself), 'waiting'
// (it waits for the host to show it) or 'refused'; the text of the body as
// shown; and the source the page read from it.
(function (bodies, keys) {
  var body = document.body;
  var page = window.__korvexEditablePage;
  var posted = null;
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = {
    mdChanged: { postMessage: function (text) { posted = text; } },
    mdClick: { postMessage: function () {} }
  };
  var structure = /^(BODY|UL|OL|TABLE|THEAD|TBODY|TR|BLOCKQUOTE|SECTION|DIV|LI|DETAILS|NAV)$/;
  function texts() {
    var out = [];
    var walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var parent = node.parentNode;
      if (parent.closest('script,style,[contenteditable="false"]')) continue;
      // Blank text between blocks is no place a user types at.
      if (!/\S/.test(node.nodeValue) && structure.test(parent.nodeName)) continue;
      out.push(node);
    }
    return out;
  }
  // What a text stands in, for the tally of refusals.
  function where(node) {
    var parent = node.parentNode;
    if (parent.closest('[data-raw]')) return 'raw HTML';
    if (parent.closest('pre')) return 'code block';
    if (parent.closest('nav.toc,details.frontmatter,sup.footnote-ref')) return 'generated';
    if (parent.hasAttribute('data-kx-atom')) return 'atom';
    if (parent.hasAttribute('data-kx') || parent.hasAttribute('data-kx-at')) return 'run';
    if (parent.closest('a')) return 'link text not written freely';
    return 'other text';
  }
  function shownText() {
    var clone = body.cloneNode(true);
    var drop = clone.querySelectorAll('script,style,nav.toc,.math-inline,.math-display,.mermaid');
    for (var i = 0; i < drop.length; i++) drop[i].remove();
    return clone.textContent;
  }
  function run(saved) {
    body.innerHTML = saved;
    page.takeIn();
    var loaded = shownText();
    var source = page.source();
    var trials = [];
    var count = texts().length;
    var dirty = false;
    for (var t = 0; t < count; t++) {
      var length = texts()[t].nodeValue.length;
      for (var offset = 0; offset <= length; offset++) {
        for (var k = 0; k < keys.length; k++) {
          if (dirty) {
            body.innerHTML = saved;
            dirty = false;
          }
          page.takeIn();
          var node = texts()[t];
          var context = where(node);
          var range = document.createRange();
          range.setStart(node, offset);
          range.collapse(true);
          getSelection().removeAllRanges();
          getSelection().addRange(range);
          posted = null;
          var key = keys[k];
          body.dispatchEvent(new InputEvent('beforeinput', {
            inputType: key.inputType, data: key.data === undefined ? null : key.data, bubbles: true, cancelable: true
          }));
          var kind = posted === null ? 'refused' : page.waiting() ? 'waiting' : 'local';
          var after = kind === 'local' ? shownText() : null;
          if (kind === 'local') dirty = true;
          trials.push([t, offset, k, kind, posted, after, offset > 0 && offset < length, context, kind === 'refused' ? page.refusedAt() : null]);
        }
      }
    }
    return { trials: trials, shown: loaded, source: source };
  }
  body.focus();
  return bodies.map(run);
})
