// The editable page edits the Markdown source as text; it never converts the
// page back to Markdown. In front of each top-level block stands a "kx:"
// comment carrying the block's source (the pipeline's markers); joined, they
// are the document. Each run of text the user may edit stands in
// <span data-kx="N">, N being the offset of its first character from the start
// of its block's source, and shows those source characters one for one.
//
// Every key is taken before the web view acts on it and becomes an edit of
// the source at the mapped offset: typed characters are inserted there,
// escaped where the syntax around them would read them as markup; a deletion
// removes exactly the source characters of the deleted shown ones. An edit of
// text is made on the page at once (the runs after it move along) and the
// whole source is posted to "mdChanged" right away. An edit of structure
// (Enter, joining two blocks) is posted the same way and the page waits for
// the host to show the new source; keys pressed meanwhile are kept and
// replayed then, at the caret's source offset. Raw HTML shown as text, the
// text kept between the tags of kept raw HTML and an autolink's address show
// their source too: an edit there must leave the construct what it was.
// Where a shown position does not map one to one onto source characters (an
// entity, an escape, a formula, generated content, a table's structure, a list
// or quote marker), or where the edit would change markup the user did not
// touch, the edit is refused: nothing changes and the page says so.
(function () {
  var body = document.body;
  if (!body) return;
  body.setAttribute('contenteditable', 'true');

  var markerPattern = /^kx:(\d+):([A-Za-z0-9+\/=]*)$/;
  function decodeBase64(base64) {
    var bytes = atob(base64);
    var array = new Uint8Array(bytes.length);
    for (var i = 0; i < bytes.length; i++) array[i] = bytes.charCodeAt(i);
    return new TextDecoder().decode(array);
  }
  function encodeBase64(text) {
    var bytes = new TextEncoder().encode(text);
    var out = '';
    for (var i = 0; i < bytes.length; i += 0x8000) out += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(out);
  }

  // ---- The source as the page shows it

  // The markers in page order, each with its block's source and where that
  // starts in the document.
  var blocks = [];
  var blockByMarker = new Map();
  var source = null; // null: the page carries no markers and takes no edits
  function readMarkers() {
    var list = [];
    var walker = document.createTreeWalker(body, NodeFilter.SHOW_COMMENT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var parts = markerPattern.exec(node.nodeValue);
      if (parts) list.push({ marker: node, length: Number(parts[1]), text: decodeBase64(parts[2]), start: 0 });
    }
    var at = 0;
    blockByMarker = new Map();
    list.forEach(function (block) { block.start = at; at += block.text.length; blockByMarker.set(block.marker, block); });
    blocks = list;
    // Kept raw HTML left open can make the browser move blocks (into an
    // element left open, or out of a table before it): a block's place then
    // no longer tells its marker, and the page takes no edits.
    var moved = list.some(function (block) {
      var parent = block.marker.parentNode;
      return parent !== body && !(parent && parent.parentNode === body && parent.classList && parent.classList.contains('korvex-blocks'));
    });
    return list.length && !moved ? list.map(function (block) { return block.text; }).join('') : null;
  }

  // The block a node of the page belongs to: the marker in front of its top-level node.
  function blockOf(node) {
    while (node && node.parentNode !== body) {
      if (node.parentNode && node.parentNode.classList && node.parentNode.classList.contains('korvex-blocks')
          && node.parentNode.parentNode === body) break;
      node = node.parentNode;
    }
    for (; node; node = node.previousSibling) {
      if (node.nodeType === 8 && blockByMarker.has(node)) return blockByMarker.get(node);
    }
    return null;
  }

  // A footnote's text stands outside the blocks: its run carries its
  // document offset itself (data-kx-at).
  var runSelector = 'span[data-kx],span[data-kx-at]';
  // Kept raw HTML (data-raw) holds no runs of its own; a run inside one of
  // its inline elements in a block the page formatted is Markdown text,
  // but one inside a raw element around blocks is placed by another block.
  function isRun(node) {
    if (!node || node.nodeType !== 1 || node.nodeName !== 'SPAN' || !(node.hasAttribute('data-kx') || node.hasAttribute('data-kx-at')))
      return false;
    var raw = node.closest('[data-raw]');
    // Text kept between the tags of an HTML block says where it stands.
    if (!raw || /^kept/.test(node.getAttribute('data-kx-raw') || '')) return true;
    var leaf = raw.closest('p,h1,h2,h3,h4,h5,h6,td,th');
    return !!leaf && !leaf.closest('[data-raw]');
  }
  function runStart(run) {
    if (run.hasAttribute('data-kx-at')) return Number(run.getAttribute('data-kx-at'));
    var block = blockOf(run);
    return block ? block.start + Number(run.getAttribute('data-kx')) : -1;
  }
  // The block whose source holds a run.
  function blockFor(run) {
    if (!run.hasAttribute('data-kx-at')) return blockOf(run);
    var offset = Number(run.getAttribute('data-kx-at'));
    var found = null;
    blocks.forEach(function (block) { if (block.start <= offset) found = block; });
    return found;
  }
  function runText(run) { return run.textContent; }
  function isAtom(run) { return run.hasAttribute('data-kx-atom'); }
  // How long the run's source is.
  function runLength(run) { return isAtom(run) ? Number(run.getAttribute('data-kx-atom')) : runText(run).length; }
  // The source offset of a place in a run; an atom has places only at its edges.
  function offsetOf(at) {
    var start = runStart(at.run);
    if (!isAtom(at.run)) return start + at.index;
    if (at.index === 0) return start;
    return at.index === runText(at.run).length ? start + runLength(at.run) : -1;
  }

  // ---- Code blocks: their lines stand in the source one for one
  // (data-kx-lines: each line's offset from the block's start, -1 for none).

  function codeOf(node) {
    var element = node.nodeType === 1 ? node : node.parentNode;
    var code = element ? element.closest('pre > code[data-kx-lines]') : null;
    return code && !code.closest('[data-raw]') ? code : null;
  }
  // A place in a code block's text: its source offset, the text node and
  // offset there, and the line it is on.
  function codePlace(node, offset) {
    var position = textPosition(node, offset);
    if (!position) return null;
    var code = codeOf(position.node);
    if (!code) return null;
    var index = 0;
    var nodes = textNodes(code);
    for (var i = 0; i < nodes.length && nodes[i] !== position.node; i++) index += nodes[i].nodeValue.length;
    index += position.offset;
    var text = code.textContent;
    var lineStart = lineStartOf(text, index);
    var lineEnd = text.indexOf('\n', index);
    if (lineEnd < 0) lineEnd = text.length;
    var line = text.slice(0, lineStart).split('\n').length - 1;
    var starts = code.getAttribute('data-kx-lines').split(',');
    var block = blockOf(code);
    if (line >= starts.length || Number(starts[line]) < 0 || !block) return null;
    var low = text.charCodeAt(index);
    if (index > lineStart && low >= 0xdc00 && low <= 0xdfff) return null;
    return { code: code, block: block, index: index, column: index - lineStart, length: lineEnd - lineStart,
             offset: block.start + Number(starts[line]) + index - lineStart };
  }
  // The text node and offset of a character index of a code block's text.
  function codeText(code, index) {
    var nodes = textNodes(code);
    for (var i = 0; i < nodes.length; i++) {
      if (index <= nodes[i].nodeValue.length && (index < nodes[i].nodeValue.length || i === nodes.length - 1))
        return { node: nodes[i], offset: index };
      index -= nodes[i].nodeValue.length;
    }
    return null;
  }
  function setCodeCaret(code, index) {
    var at = codeText(code, index);
    if (!at) return;
    var range = document.createRange();
    range.setStart(at.node, at.offset);
    range.collapse(true);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  }
  // The code place that shows source offset `offset`, or null.
  function codePlaceOf(offset) {
    var codes = body.querySelectorAll('pre > code[data-kx-lines]');
    for (var c = 0; c < codes.length; c++) {
      var block = blockOf(codes[c]);
      if (!block) continue;
      var starts = codes[c].getAttribute('data-kx-lines').split(',');
      var lines = codes[c].textContent.split('\n');
      var index = 0;
      for (var l = 0; l < starts.length && l < lines.length; l++) {
        var start = Number(starts[l]);
        if (start >= 0 && block.start + start <= offset && offset <= block.start + start + lines[l].length)
          return { code: codes[c], index: index + offset - block.start - start };
        index += lines[l].length + 1;
      }
    }
    return null;
  }

  // Typing and deleting in code: the text goes in as typed; nothing that
  // would end the block, or change what a line starts.
  function editCode(at, typed, removeBackward, removeForward) {
    var removed = 0;
    var start = at.offset;
    var index = at.index;
    if (removeBackward || removeForward) {
      if (removeBackward ? at.column === 0 : at.column === at.length) refuse(1001);
      var text = at.code.textContent;
      removed = 1;
      if (removeBackward) {
        var code = text.charCodeAt(index - 1);
        if (code >= 0xdc00 && code <= 0xdfff && at.column > 1) removed = 2;
        index -= removed;
        start -= removed;
      } else {
        var high = text.charCodeAt(index);
        if (high >= 0xd800 && high <= 0xdbff && at.column + 1 < at.length) removed = 2;
      }
    }
    if (/[\n\r]/.test(typed)) refuse(1002);
    var after = source.slice(0, start) + typed + source.slice(start + removed);
    if (!sameLines(source, after, start)) refuse(1003);
    // A line of the code must keep some text: a blank one may end the block.
    if (!/\S/.test(lineAt(after, start))) refuse(1004);
    localEdit(at.block, start, removed, typed, null, function () {
      for (var r = 0; r < removed; r++) {
        var one = codeText(at.code, index);
        one.node.nodeValue = one.node.nodeValue.slice(0, one.offset) + one.node.nodeValue.slice(one.offset + 1);
      }
      if (typed) {
        var place = codeText(at.code, index);
        place.node.nodeValue = place.node.nodeValue.slice(0, place.offset) + typed + place.node.nodeValue.slice(place.offset);
      }
    });
    caret = start + typed.length;
    setCodeCaret(at.code, index + typed.length);
    post();
  }

  // ---- Where the caret is

  var leafSelector = 'p,h1,h2,h3,h4,h5,h6,td,th,li,pre,dt,dd,summary,nav,section,details,blockquote,div,body';
  function leafOf(node) {
    var element = node.nodeType === 1 ? node : node.parentNode;
    return element ? element.closest(leafSelector) : null;
  }
  // The text nodes of the page in order, or of one element.
  function textNodes(root) {
    var out = [];
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var parent = node.parentNode;
      if (parent && (parent.nodeName === 'SCRIPT' || parent.nodeName === 'STYLE')) continue;
      out.push(node);
    }
    return out;
  }
  // A DOM position as a text node and an offset in it.
  function textPosition(node, offset) {
    if (node.nodeType === 3) return { node: node, offset: offset };
    var after = node.childNodes[offset];
    if (after) {
      if (after.nodeType === 3) return { node: after, offset: 0 };
      var inside = textNodes(after);
      if (inside.length) return { node: inside[0], offset: 0 };
    }
    var before = offset > 0 ? node.childNodes[offset - 1] : null;
    if (before) {
      var texts = before.nodeType === 3 ? [before] : textNodes(before);
      if (texts.length) return { node: texts[texts.length - 1], offset: texts[texts.length - 1].nodeValue.length };
    }
    return null;
  }
  function neighbourText(node, forward) {
    var walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
    walker.currentNode = node;
    for (var next = forward ? walker.nextNode() : walker.previousNode(); next;
         next = forward ? walker.nextNode() : walker.previousNode()) {
      if (next.nodeValue.length) return next;
    }
    return null;
  }
  // The run and the index in it that a DOM position stands for: a position in
  // a run, or at the edge of text that is not one next to a run in the same
  // block. Null when it is no editable place.
  function place(node, offset) {
    var position = textPosition(node, offset);
    if (!position) return null;
    var text = position.node;
    if (isRun(text.parentNode)) {
      var value = text.nodeValue;
      var low = value.charCodeAt(position.offset);
      if (position.offset > 0 && low >= 0xdc00 && low <= 0xdfff) return null;
      var at = { run: text.parentNode, index: position.offset };
      return offsetOf(at) < 0 ? null : at;
    }
    var leaf = leafOf(text);
    if (position.offset === 0) {
      var previous = neighbourText(text, false);
      if (previous && isRun(previous.parentNode) && leafOf(previous) === leaf)
        return { run: previous.parentNode, index: previous.nodeValue.length };
    }
    if (position.offset === text.nodeValue.length) {
      var next = neighbourText(text, true);
      if (next && isRun(next.parentNode) && leafOf(next) === leaf) return { run: next.parentNode, index: 0 };
    }
    return null;
  }
  // The editable place before or after `at`'s character, in the same block, or null.
  function step(at, forward) {
    var text = at.run.firstChild;
    if (forward ? at.index < text.nodeValue.length : at.index > 0) return at;
    var other = neighbourText(text, forward);
    if (!other || leafOf(other) !== leafOf(text)) return { edge: true };
    if (!isRun(other.parentNode)) return null;
    return { run: other.parentNode, index: forward ? 0 : other.nodeValue.length };
  }

  // ---- The rules of a text edit

  var escapable = '\\`*_[]<&|~$';
  var delimiters = '*_~';
  var sensitive = '\\`<&[]!$';
  function isWord(c) { return /^[\p{L}\p{N}]$/u.test(c); }
  function inlineAncestors(run) {
    var out = [];
    var leaf = leafOf(run.parentNode);
    for (var node = run.parentNode; node && node !== leaf; node = node.parentNode) {
      if (/^(EM|STRONG|DEL|S|A|CODE)$/.test(node.nodeName)) out.push(node);
    }
    return out;
  }
  // Where the line holding `offset` starts.
  function lineStartOf(text, offset) { return offset > 0 ? text.lastIndexOf('\n', offset - 1) + 1 : 0; }
  function lineAt(text, offset) {
    var start = lineStartOf(text, offset);
    var end = text.indexOf('\n', offset);
    return text.slice(start, end < 0 ? text.length : end);
  }
  // What a line starts: its container markers, then the kind of its content.
  function lineKind(line) {
    var kind = '';
    for (;;) {
      var container = /^[ \t]*(>[ ]?|[-+*](?:[ \t]+|$)|\d{1,9}[.)](?:[ \t]+|$))/.exec(line);
      if (!container) break;
      // Only an ordered item numbered 1 may interrupt a paragraph.
      kind += container[1].charAt(0) === '>' ? '>' : /^0*1[.)]/.test(container[1]) ? '1' : /\d/.test(container[1].charAt(0)) ? 'o' : 'b';
      line = line.slice(container[0].length);
    }
    var rest = line.replace(/^[ \t]+/, '');
    if (rest === '') return kind + ':blank';
    // Four columns in, a line starts nothing (code, or a paragraph's line).
    if (line.length - rest.length >= 4 || /^ {0,3}\t/.test(line)) return kind + ':indented';
    // A heading's closing hashes are no part of its text.
    if (/^#{1,6}([ \t]|$)/.test(rest)) return kind + (/(^#+|[ \t]#+)[ \t]*$/.test(rest.replace(/^#+/, '')) ? ':atx-closed' : ':atx');
    if (/^(`{3,}|~{3,})/.test(rest)) return kind + ':fence';
    if (/^([-*_])([ \t]*\1){2,}[ \t]*$/.test(rest)) return kind + ':rule';
    if (/^(=+|-+)[ \t]*$/.test(rest)) return kind + ':underline';
    if (/^<[A-Za-z\/!?]/.test(rest)) return kind + ':html';
    // A footnote's definition is its note's text; a line shown as text that
    // looks like a link's may become one.
    if (/^\[\^[^\]]+\]:/.test(rest)) return kind + ':note';
    if (/^\[[^\]]*\]:/.test(rest)) return kind + ':definition';
    if (/^\$\$/.test(rest)) return kind + ':math';
    // A line with pipes may start or join a table.
    if (/(^|[^\\])\|/.test(rest)) return kind + ':pipes';
    return kind + ':text';
  }
  // The line of the edit reads as before: what it starts stays. A line
  // shown as text that looks like a link definition may become one.
  function sameLines(before, after, start) {
    var kind = lineKind(lineAt(before, start));
    return kind === lineKind(lineAt(after, start)) && !/:definition$/.test(kind);
  }
  // Text shown as written that failed to be markup (a link, a definition,
  // an entity, an autolink or a tag) may become it when it changes: its
  // block takes no edits.
  // Whether an edit of the shown [from, to) of a run touches such text:
  // between a "[" and the "]" after it, or right beside them. (A "<" or an
  // "&" shown as written is checked on the source: formsMarkup.)
  // `start`, `end` and `written`: the source [start, end) the edit replaces
  // with `written`. Inside brackets that no definition names (before or
  // after the edit) and no destination follows, an edit keeps them text.
  function bracketed(run, from, to, start, end, written) {
    var leaf = leafOf(run);
    if (!leaf) return true;
    var text = '';
    var offsets = [];
    textNodes(leaf).forEach(function (node) {
      var parent = node.parentNode;
      var plain = isRun(parent) && !isAtom(parent) && !specialKind(parent);
      if (node === run.firstChild) {
        from += text.length;
        to += text.length;
      }
      for (var k = 0; k < node.nodeValue.length; k++) {
        text += plain ? node.nodeValue.charAt(k) : '\u0000';
        offsets.push(plain ? runStart(parent) + k : -1);
      }
    });
    var labels = null;
    function label(value) { return value.replace(/^\s+|\s+$/g, '').replace(/\s+/g, ' ').toLowerCase(); }
    function named(value) {
      if (labels === null) {
        labels = [];
        var definition = /\[((?:[^\[\]\\]|\\[\s\S])*)\]:/g;
        for (var found = definition.exec(source); found; found = definition.exec(source)) labels.push(label(found[1]));
      }
      var wanted = label(value);
      return labels.some(function (known) { return known === wanted || known.toUpperCase() === wanted.toUpperCase(); });
    }
    for (var open = text.indexOf('['); open >= 0; open = text.indexOf('[', open + 1)) {
      // Without its end it cannot become markup: a typed end is escaped.
      var close = text.indexOf(']', open + 1);
      if (close < 0) break;
      // A link's destination after its text.
      var last = close;
      if (text.charAt(close + 1) === '(') {
        last = text.indexOf(')', close + 1);
        if (last < 0) last = text.length;
      }
      if (to < open || from > last + 1) continue;
      if (!(from > open && to <= close) || !/\S\S/.test(text.slice(open + 1, close))) return true;
      var sourceOpen = offsets[open];
      var sourceClose = offsets[close];
      // A label over lines loses the lines' container markers: not compared.
      if (sourceOpen < 0 || sourceClose < 0 || start <= sourceOpen || end > sourceClose
          || /\n/.test(source.slice(sourceOpen, sourceClose))) return true;
      if (named(source.slice(sourceOpen + 1, sourceClose))
          || named(source.slice(sourceOpen + 1, start) + written + source.slice(end, sourceClose))) return true;
    }
    return false;
  }

  // A block's text with all but its runs of plain text blanked out: the
  // characters that stand in the source as they show.
  function writtenAsShown(leaf) {
    return textNodes(leaf).map(function (node) {
      var run = node.parentNode;
      return isRun(run) && !isAtom(run) && !specialKind(run) ? node.nodeValue : node.nodeValue.replace(/[\s\S]/g, '\u0000');
    }).join('');
  }
  // What a neighbour of an emphasis delimiter is to it.
  function sort(c) { return /\s/.test(c) || c === '' ? 'blank' : isWord(c) ? 'word' : 'mark'; }

  // ---- Raw HTML shown as text, and autolinks: their runs show the source
  // as written, and an edit there must leave the construct what it was
  // (the same kind of HTML block with the same lines, the same inline tag,
  // an address that is still one), so that the page shows what was typed.

  // 'first' and 'block' (an HTML block's first and further lines),
  // 'inline' (a tag or comment in a paragraph), 'auto' (an autolink's
  // address), or null.
  function specialKind(run) {
    return run.getAttribute('data-kx-raw') || (run.hasAttribute('data-kx-auto') ? 'auto' : null);
  }
  var tagName = '[A-Za-z][A-Za-z0-9-]*';
  var attribute = '(?:\\s+[A-Za-z_:][A-Za-z0-9_.:-]*(?:\\s*=\\s*(?:[^"\'=<>`\\u0000-\\u0020]+|\'[^\']*\'|"[^"]*"))?)';
  var openTag = '<' + tagName + attribute + '*\\s*/?>';
  var closingTag = '</' + tagName + '\\s*>';
  var inlineHTML = new RegExp('^(?:' + openTag + '|' + closingTag + '|<!--(?!>|->)(?:[^-]|-(?!-))*-->|<\\?(?:[^?]|\\?(?!>))*\\?>'
    + '|<![A-Z]+\\s+[^>]*>|<!\\[CDATA\\[(?:[^\\]]|\\](?!\\]>))*\\]\\]>)$');
  var uriAutolink = /^[A-Za-z][A-Za-z0-9.+-]{1,31}:[^\u0000-\u0020<>]*$/;
  var emailAutolink = /^[a-zA-Z0-9.!#$%&'*+\/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$/;
  var blockTags = 'address|article|aside|base|basefont|blockquote|body|caption|center|col|colgroup|dd|details|dialog|dir|div|dl|dt'
    + '|fieldset|figcaption|figure|footer|form|frame|frameset|h[1-6]|head|header|hr|html|iframe|legend|li|link|main|menu|menuitem'
    + '|nav|noframes|ol|optgroup|option|p|param|section|source|summary|table|tbody|td|tfoot|th|thead|title|tr|track|ul';
  var htmlStarts = [
    /^ {0,3}<(?:script|pre|style|textarea)(?:\s|>|$)/i,
    /^ {0,3}<!--/,
    /^ {0,3}<\?/,
    /^ {0,3}<![A-Za-z]/,
    /^ {0,3}<!\[CDATA\[/,
    new RegExp('^ {0,3}</?(?:' + blockTags + ')(?:\\s|/?>|$)', 'i'),
    new RegExp('^ {0,3}(?:' + openTag + '|' + closingTag + ')\\s*$')
  ];
  var htmlEnds = [/<\/(?:script|pre|style|textarea)>/i, /-->/, /\?>/, />/, /\]\]>/];
  // The kind of HTML block a line's content starts (1 to 7), 0 for none.
  function htmlStartKind(content) {
    for (var k = 0; k < htmlStarts.length; k++) if (htmlStarts[k].test(content)) return k + 1;
    return 0;
  }
  function lineContent(line) { return line.replace(/^(?:[ \t]*(?:>[ ]?|[-+*][ \t]+|\d{1,9}[.)][ \t]+))*/, ''); }
  // An entity may form across the place of an edit.
  function entityAcross(left, right) {
    var head = /&[#A-Za-z0-9]*$/.exec(left);
    var tail = /^[#A-Za-z0-9]*;/.exec(right);
    // Only what reads as a reference may be one: any number of digits (the
    // parser takes more than the seven it must), any name the page cannot
    // look up.
    return !!head && !!tail && /^&(?:#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);$/.test(head[0] + tail[0]);
  }

  // What a "<" at `at` of `text` starts: the length of the autolink or raw
  // HTML it opens there, 0 for none.
  var markupStart = new RegExp('^(?:' + openTag + '|' + closingTag + '|<!--(?!>|->)(?:[^-]|-(?!-))*-->|<\\?[\\s\\S]*?\\?>'
    + '|<![A-Za-z]+\\s+[^>]*>|<!\\[CDATA\\[[\\s\\S]*?\\]\\]>)');
  function markupAt(text, at) {
    var rest = text.slice(at, at + 4000);
    var auto = /^<([^\u0000-\u0020<>]*)>/.exec(rest);
    if (auto && (uriAutolink.test(auto[1]) || emailAutolink.test(auto[1]))) return auto[0].length;
    var html = markupStart.exec(rest);
    return html ? html[0].length : 0;
  }
  // Whether replacing the source [start, end) of `block` with `written`
  // makes an entity, an autolink or raw HTML of text shown as written, or
  // changes one that ends after the edit's place.
  function formsMarkup(block, start, end, written) {
    var next = source.slice(0, start) + written + source.slice(end);
    var after = start + written.length;
    if (entityAcross(next.slice(Math.max(0, start - 40), after), next.slice(after, after + 40))) return true;
    for (var open = source.lastIndexOf('<', start - 1); open >= block.start; open = open > 0 ? source.lastIndexOf('<', open - 1) : -1) {
      // An escaped "<" starts nothing.
      if (/(^|[^\\])(\\\\)*\\$/.test(source.slice(Math.max(block.start, open - 40), open))) continue;
      var before = markupAt(source, open);
      if (before !== markupAt(next, open) || (before > 0 && open + before > start)) return true;
    }
    return false;
  }

  // The runs of the lines of the inline tag `run` shows a line of, in
  // order; null when they are not all there.
  function inlinePieces(run) {
    function neighbour(node, forward) {
      var next = forward ? node.nextSibling : node.previousSibling;
      if (!next || next.nodeType !== 3 || next.nodeValue !== '\n') return null;
      next = forward ? next.nextSibling : next.previousSibling;
      return next && next.nodeType === 1 && isRun(next) ? next : null;
    }
    var first = run;
    while (first.getAttribute('data-kx-raw') === 'inline-more') {
      first = neighbour(first, false);
      if (!first || !/^inline/.test(first.getAttribute('data-kx-raw') || '')) return null;
    }
    var out = [first];
    for (var next = neighbour(first, true); next && next.getAttribute('data-kx-raw') === 'inline-more'; next = neighbour(next, true))
      out.push(next);
    return out.indexOf(run) >= 0 ? out : null;
  }

  // Replaces the shown [index, index + length) of a special run (an atom
  // whole) with `typed`.
  function editSpecial(run, index, length, typed) {
    var kind = specialKind(run);
    var text = runText(run);
    var atom = isAtom(run);
    if (/[\n\r]/.test(typed)) refuse(4001);
    // Typed beside an atom goes in beside its source.
    var start = atom ? (typed ? offsetOf({ run: run, index: index }) : runStart(run)) : runStart(run) + index;
    var end = atom ? (typed ? start : start + runLength(run)) : start + length;
    if (start < 0) refuse(4002);
    // Between the tags of kept HTML "<", ">" and "&" are written as
    // references, so that they show as typed.
    var kept = kind === 'kept' || kind === 'kept-first';
    var pieces = typed.split('').map(function (c) {
      var reference = kept ? { '<': '&lt;', '>': '&gt;', '&': '&amp;' }[c] : undefined;
      return { shown: c, written: reference || c };
    });
    var written = pieces.map(function (piece) { return piece.written; }).join('');
    var next = source.slice(0, start) + written + source.slice(end);
    var delta = written.length - (end - start);
    var shownAfter = atom ? '' : text.slice(0, index) + typed + text.slice(index + length);
    // An HTML block's further lines start nothing: it goes on to its end
    // mark or a blank line (its first line is checked below).
    if (kind !== 'block' && !sameLines(source, next, start)) refuse(4003);
    // A line of a paragraph must not start an HTML block.
    if (kind !== 'block' && kind !== 'first' && htmlStartKind(lineContent(lineAt(source, start))) !== htmlStartKind(lineContent(lineAt(next, start)))) refuse(4004);
    if (kind === 'inline' || kind === 'inline-more') {
      var pieces = inlinePieces(run);
      if (!pieces) refuse(4017);
      // Its edges are outside the tag.
      if (typed && ((index === 0 && pieces[0] === run) || (index === text.length && pieces[pieces.length - 1] === run))) refuse(4005);
      var whole = pieces.map(function (piece) { return piece === run ? shownAfter : runText(piece); }).join('\n');
      if (!inlineHTML.test(whole) || uriAutolink.test(whole.slice(1, -1)) || emailAutolink.test(whole.slice(1, -1))) refuse(4006);
      if (pieces.some(function (piece) { return piece === run ? shownAfter === '' : false; })) refuse(4018);
    } else if (kind === 'first' || kind === 'block') {
      var first = run;
      while (first && first.getAttribute('data-kx-raw') !== 'first') {
        first = first.previousSibling;
        while (first && first.nodeType !== 1) first = first.previousSibling;
        if (first && !/^(first|block)$/.test(first.getAttribute('data-kx-raw') || '')) first = null;
      }
      if (!first) refuse(4007);
      var blockKind = htmlStartKind(runText(first));
      var kindAfter = htmlStartKind(first === run ? shownAfter : runText(first));
      // The two kinds that end at a blank line differ only in whether they
      // may interrupt a paragraph: after a blank line (or none) they are one.
      var firstLine = lineStartOf(source, runStart(first));
      var afterBlank = firstLine === 0 || /^[ \t>]*$/.test(lineAt(source, firstLine - 1));
      if (!blockKind || (kindAfter !== blockKind && !(afterBlank && blockKind >= 6 && kindAfter >= 6))) refuse(4008);
      // The block ends where it did: at the same line with its end mark,
      // or at a blank line.
      if (blockKind <= 5 && htmlEnds[blockKind - 1].test(text) !== htmlEnds[blockKind - 1].test(shownAfter)) refuse(4009);
      if (!/\S/.test(shownAfter)) refuse(4010);
    } else if (kind === 'auto') {
      var link = run.closest('a');
      var parts = link ? link.querySelectorAll('span[data-kx-auto]') : [];
      if (!parts.length) refuse(4011);
      var from = runStart(parts[0]) - 1;
      var to = runStart(parts[parts.length - 1]) + runLength(parts[parts.length - 1]) + 1;
      if (source.charAt(from) !== '<' || source.charAt(to - 1) !== '>') refuse(4012);
      var address = next.slice(from + 1, to - 1 + delta);
      if (!address || /[&;<>]/.test(typed) || !(uriAutolink.test(address) || emailAutolink.test(address))) refuse(4013);
      if (entityAcross(next.slice(from + 1, start + typed.length), next.slice(start + typed.length, to - 1 + delta))) refuse(4014);
      if (!atom && shownAfter === '' && parts.length === 1) refuse(4015);
    } else if (kept) {
      // The HTML block keeps its kind (its first line) and its end.
      var lineBefore = lineAt(source, start);
      var lineAfter = lineAt(next, start);
      if (kind === 'kept-first' && htmlStartKind(lineContent(lineBefore)) !== htmlStartKind(lineContent(lineAfter))) refuse(4040);
      for (var e = 0; e < htmlEnds.length; e++) if (htmlEnds[e].test(lineBefore) !== htmlEnds[e].test(lineAfter)) refuse(4041);
      if (!/\S/.test(lineContent(lineAfter))) refuse(4042);
    } else {
      refuse(4016);
    }
    if (written !== typed || (atom && typed)) {
      insertPieces(blockFor(run), { run: run, index: index }, start, pieces.reduce(function (all, piece) {
        var last = all[all.length - 1];
        if (last && last.shown === last.written && piece.shown === piece.written) last.shown = last.written += piece.shown;
        else all.push({ shown: piece.shown, written: piece.written });
        return all;
      }, []), written);
      placeCaret(start + written.length);
      post();
      return;
    }
    localEdit(blockFor(run), start, end - start, typed, atom ? null : run, function () {
      if (atom) run.parentNode.removeChild(run);
      else run.firstChild.nodeValue = shownAfter;
    });
    placeCaret(start + typed.length);
    post();
  }

  // Why the last key was refused (a place in this script), for the tests.
  var refusedAt = null;
  function Refusal() {}
  function refuse(where) { refusedAt = where; throw new Refusal(); }

  // The source form of text typed at `at`, in pieces that show as typed
  // ({ shown, written }: an escaped character is a piece of its own);
  // refuses what would change markup.
  function typedForm(at, typed, offset) {
    // A footnote's text shows as written, not as Markdown; only a formula
    // ("$") or a line break would change it.
    if (at.run.hasAttribute('data-kx-at')) {
      if (/[$\n\r]/.test(typed)) refuse(2001);
      return [{ shown: typed, written: typed }];
    }
    var text = runText(at.run);
    var inCode = at.run.hasAttribute('data-kx-code');
    var atom = isAtom(at.run);
    var left = offset > 0 ? source.charAt(offset - 1) : '\n';
    var right = offset < source.length ? source.charAt(offset) : '\n';
    // Beside markup or another run, beside an atom (written as something
    // that reads as plain text), or beside literal text of this run.
    var leftForeign = !atom && at.index === 0;
    var rightForeign = !atom && at.index === text.length;
    var leftAtom = atom && at.index > 0;
    var rightAtom = atom && at.index === 0;
    var lineStart = lineStartOf(source, offset);
    var lineEnd = source.indexOf('\n', offset);
    var lineStartBefore = /^[ \t>]*(?:(?:[-+*]|\d{1,9}[.)])[ \t]+)?$/.test(source.slice(lineStart, offset));
    var lineRest = source.slice(offset, lineEnd < 0 ? source.length : lineEnd);
    var pieces = [];
    function add(shown, written) {
      var last = pieces[pieces.length - 1];
      if (last && shown === written && last.shown === last.written) {
        last.shown += shown;
        last.written += written;
      } else {
        pieces.push({ shown: shown, written: written });
      }
    }
    for (var i = 0; i < typed.length; i++) {
      var c = typed.charAt(i);
      if (c === '\n' || c === '\r') refuse(302);
      if (inCode) {
        if (c === '`') refuse(304);
        // Cutting a run of backticks of the code's own text in two may end
        // the code there.
        if (i === 0 && left === '`' && right === '`') refuse(307);
        if (/\s/.test(c) && ((leftForeign && i === 0) || rightForeign)) refuse(308);
        add(c, c);
        continue;
      }
      var before = i === 0 ? left : typed.charAt(i - 1);
      // Next to an emphasis delimiter only word characters keep it as it is.
      var delimiterLeft = i === 0 && !leftAtom && delimiters.indexOf(left) >= 0;
      var delimiterRight = !rightAtom && delimiters.indexOf(right) >= 0;
      if (delimiterLeft || delimiterRight) {
        // Whether a delimiter run opens or closes depends only on its length
        // and the kinds of its two neighbours (blank, punctuation, other),
        // whether it is markup or shows as text: a letter that takes the
        // place of a neighbour of the same kind changes neither.
        if (!isWord(c)) refuse(317);
        // The delimiter's neighbour stays of the kind it was.
        if (delimiterLeft && sort(c) !== sort(right === '\n' ? '' : right)) refuse(321);
        if (delimiterRight && sort(c) !== sort(i === 0 ? (left === '\n' ? '' : left) : typed.charAt(i - 1))) refuse(322);
      }
      // After a backslash shown as written only a letter or digit stays text
      // (before the end of a line it is a hard break); after an "&" the
      // source is checked for an entity (formsMarkup).
      if (i === 0 && !leftAtom && left === '\\' && (!isWord(c) || right === '\n')) refuse(324);
      if (c === ';' && /&[#A-Za-z0-9]*$/.test(source.slice(Math.max(0, offset - 40), offset) + typed.slice(0, i))) refuse(325);
      var escaped = escapable.indexOf(c) >= 0 || (before === ']' && (c === '(' || c === ':' || c === '['))
        // "!" before "[" makes an image; "#" and ">" start a line's markup,
        // and hashes end a heading's.
        || (c === '!' && i === typed.length - 1 && right === '[')
        || ((c === '#' || c === '>') && lineStartBefore)
        || (c === '#' && /^[ \t#]*$/.test(lineRest));
      if (escaped) add(c, '\\' + c);
      else add(c, c);
    }
    if (!inCode && /\s$/.test(typed) && !rightAtom && (rightForeign || right === '\n')) {
      // A blank before markup or at the end of a line: it would be dropped,
      // or make a hard break.
      var spaces = /^[ ]*/.exec(source.slice(offset))[0].length;
      if (delimiters.indexOf(right) >= 0) refuse(333);
      // Two blanks before the end of a line make a hard break.
      if (source.charAt(offset + spaces) === '\n' && (spaces > 0 || left === ' ' || /\s\s$/.test(typed))) refuse(333);
      if (inlineAncestors(at.run).length && rightForeign) refuse(334);
    }
    if (!inCode && /^\s/.test(typed) && leftForeign && inlineAncestors(at.run).length) refuse(336);
    if (!inCode && /^\s/.test(typed) && left === '\n') refuse(337);
    return pieces;
  }

  // ---- Applying an edit

  var pending = []; // keys pressed while the page waits for the host
  var waiting = false; // a structural edit is on its way: the page shows an older source
  var caret = null; // the caret's source offset, kept across the host's updates

  var handlers = function () { return window.webkit && window.webkit.messageHandlers; };
  // Whether the host may still show a source older than this page's: then
  // an update that does not show this page's source is one of those.
  var unconfirmed = false;
  function post() {
    unconfirmed = true;
    var known = handlers();
    if (known && known.mdChanged) known.mdChanged.postMessage(source);
  }

  // The marker comment of a block says what its source now is.
  function rewriteMarker(block) {
    block.marker.nodeValue = 'kx:' + block.length + ':' + encodeBase64(block.text);
  }

  // The runs of a block, in page order.
  function runsOf(block) {
    var out = [];
    for (var node = block.marker.nextSibling; node; node = node.nextSibling) {
      if (node.nodeType === 8 && blockByMarker.has(node)) break;
      if (node.nodeType !== 1) continue;
      if (node.matches('span[data-kx]')) out.push(node);
      Array.prototype.push.apply(out, node.querySelectorAll('span[data-kx]'));
    }
    return out;
  }

  // An edit of text made on the page: the source [offset, offset + removed)
  // of `block` becomes `written`, and `change` makes the page show it. The
  // block's marker says its new source and the block's runs after the edit
  // move along (all but `kept`, whose text the edit changes in place).
  function localEdit(block, offset, removed, written, kept, change) {
    var relative = offset - block.start;
    var delta = written.length - removed;
    var threshold = relative + removed;
    runsOf(block).forEach(function (other) {
      if (other === kept) return;
      var at = Number(other.getAttribute('data-kx'));
      if (at >= threshold) other.setAttribute('data-kx', String(at + delta));
    });
    for (var node = block.marker.nextSibling; node; node = node.nextSibling) {
      if (node.nodeType === 8 && blockByMarker.has(node)) break;
      if (node.nodeType !== 1) continue;
      var codes = node.matches('code[data-kx-lines]') ? [node] : node.querySelectorAll('code[data-kx-lines]');
      for (var c = 0; c < codes.length; c++) {
        codes[c].setAttribute('data-kx-lines', codes[c].getAttribute('data-kx-lines').split(',').map(function (value) {
          var line = Number(value);
          return String(line >= 0 && (removed > 0 ? line >= threshold : line > relative) ? line + delta : line);
        }).join(','));
      }
    }
    var notes = body.querySelectorAll('span[data-kx-at]');
    for (var n = 0; n < notes.length; n++) {
      if (notes[n] === kept) continue;
      var absolute = Number(notes[n].getAttribute('data-kx-at'));
      if (absolute >= offset + removed) notes[n].setAttribute('data-kx-at', String(absolute + delta));
    }
    block.text = block.text.slice(0, relative) + written + block.text.slice(relative + removed);
    if (relative <= block.length) block.length += delta;
    rewriteMarker(block);
    for (var b = blocks.indexOf(block) + 1; b < blocks.length; b++) blocks[b].start += delta;
    change(relative);
    source = source.slice(0, offset) + written + source.slice(offset + removed);
  }

  // New runs for typed pieces starting at the block offset `relative`.
  function runsFor(pieces, relative) {
    var out = [];
    pieces.forEach(function (piece) {
      var run = document.createElement('span');
      run.setAttribute('data-kx', String(relative));
      if (piece.shown !== piece.written) run.setAttribute('data-kx-atom', String(piece.written.length));
      run.textContent = piece.shown;
      out.push(run);
      relative += piece.written.length;
    });
    return out;
  }

  function setCaret(run, index) {
    var text = run.firstChild || run.appendChild(document.createTextNode(''));
    var range = document.createRange();
    range.setStart(text, Math.min(index, text.nodeValue.length));
    range.collapse(true);
    var selection = getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  }

  // The run and index that show source offset `offset`, preferring a run
  // that ends there (the caret after the last typed character).
  function placeOf(offset) {
    var runs = body.querySelectorAll(runSelector);
    var starting = null;
    for (var i = 0; i < runs.length; i++) {
      if (!isRun(runs[i])) continue;
      var start = runStart(runs[i]);
      var length = runLength(runs[i]);
      var shownLength = runText(runs[i]).length;
      if (isAtom(runs[i])) {
        if (offset === start + length) return { run: runs[i], index: shownLength };
      } else if (start < offset && offset <= start + length) {
        return { run: runs[i], index: offset - start };
      }
      if (start === offset && !starting) starting = { run: runs[i], index: 0 };
    }
    return starting;
  }

  function structural(next, caretAfter) {
    source = next;
    caret = caretAfter;
    wait();
    post();
  }

  // How long the page waits for the host to show its source. An update for
  // an older source is always followed by the one for the newest (the host
  // shows every source it takes); one that never comes means the host
  // changed the source itself: the page then takes what it shows, and the
  // keys kept meanwhile are refused.
  var waitLimit = 2000;
  var waitTimer = null;
  function wait() {
    waiting = true;
    if (waitTimer !== null) clearTimeout(waitTimer);
    waitTimer = setTimeout(function () {
      waitTimer = null;
      if (!waiting) return;
      waiting = false;
      unconfirmed = false;
      source = readMarkers();
      caret = null;
      freePlace = null;
      if (pending.length) showRefusal(true);
      pending = [];
    }, waitLimit);
  }

  // A place where the next typed text starts a block of its own (after Enter
  // at the end of a block, in a new list item), by source offset.
  var freePlace = null;

  function placeCaret(offset) {
    caret = offset;
    var shownAt = placeOf(offset);
    if (shownAt) setCaret(shownAt.run, shownAt.index);
  }

  function insertText(typed) {
    var selection = getSelection();
    if (!selection.rangeCount) refuse(487);
    var range = selection.getRangeAt(0);
    if (!range.collapsed) {
      deleteSelection(range);
      return insertText(typed);
    }
    var inCode = codePlace(range.startContainer, range.startOffset);
    if (inCode) return editCode(inCode, typed, false, false);
    var at = place(range.startContainer, range.startOffset);
    if (!at) {
      if (freePlace === null) refuse(495);
      var offset = freePlace;
      var form = '';
      for (var i = 0; i < typed.length; i++) {
        var c = typed.charAt(i);
        if (c === '\n') refuse(500);
        form += escapable.indexOf(c) >= 0 || '#>'.indexOf(c) >= 0 || (i === 0 && '-+=:!'.indexOf(c) >= 0) ? '\\' + c : c;
      }
      if (/^\s/.test(typed) || /^\d/.test(typed)) refuse(503);
      var next = source.slice(0, offset) + form + source.slice(offset);
      freePlace = null;
      structural(next, offset + form.length);
      return;
    }
    if (specialKind(at.run)) {
      // At a tag's edge the text beside it takes the typing.
      var pieces = /^inline/.test(at.run.getAttribute('data-kx-raw') || '') ? inlinePieces(at.run) : null;
      var beside = pieces && ((at.index === 0 && pieces[0] === at.run) || (at.index === runText(at.run).length && pieces[pieces.length - 1] === at.run))
        ? step(at, at.index !== 0) : null;
      if (beside && !beside.edge && beside.run !== at.run && !specialKind(beside.run)) at = beside;
      else return editSpecial(at.run, at.index, 0, typed);
    }
    var start = offsetOf(at);
    var pieces = typedForm(at, typed, start);
    var written = pieces.map(function (piece) { return piece.written; }).join('');
    var after = source.slice(0, start) + written + source.slice(start);
    if (!sameLines(source, after, start)) refuse(513);
    var run = at.run;
    var block = blockFor(run);
    if (!run.hasAttribute('data-kx-at') && bracketed(run, at.index, at.index, start, start, written)) refuse(289);
    if (!run.hasAttribute('data-kx-at') && formsMarkup(block, start, start, written)) refuse(4030);
    if (!isAtom(run) && pieces.length === 1 && pieces[0].shown === pieces[0].written) {
      // Plain text into plain text: the run takes it.
      localEdit(block, start, 0, written, run, function () {
        var text = run.firstChild;
        text.nodeValue = text.nodeValue.slice(0, at.index) + typed + text.nodeValue.slice(at.index);
      });
    } else {
      insertPieces(block, at, start, pieces, written);
    }
    placeCaret(start + written.length);
    post();
  }

  // Typed pieces written otherwise than shown go in as runs of their own at
  // `at` (source offset `start`), cutting its run in two where needed; the
  // new runs are of the run's kind.
  function insertPieces(block, at, start, pieces, written) {
    var run = at.run;
    localEdit(block, start, 0, written, null, function (relative) {
      var fresh = runsFor(pieces, relative);
      var parent = run.parentNode;
      var anchor;
      if (isAtom(run) || at.index === 0 || at.index === runText(run).length) {
        anchor = at.index === 0 ? run : run.nextSibling;
      } else {
        // The run is cut in two around the new runs.
        var text = run.firstChild;
        var tail = document.createElement('span');
        tail.setAttribute('data-kx', String(relative + written.length));
        tail.textContent = text.nodeValue.slice(at.index);
        text.nodeValue = text.nodeValue.slice(0, at.index);
        parent.insertBefore(tail, run.nextSibling);
        anchor = tail;
        fresh.push(tail);
      }
      fresh.forEach(function (node) {
        ['data-kx-raw', 'data-kx-auto'].forEach(function (name) {
          if (run.hasAttribute(name)) node.setAttribute(name, run.getAttribute(name));
        });
        if (node !== anchor) parent.insertBefore(node, anchor);
      });
    });
  }

  // Deletes one shown character before (backward) or after the caret.
  function deleteCharacter(backward) {
    var selection = getSelection();
    if (!selection.rangeCount) refuse(549);
    var range = selection.getRangeAt(0);
    if (!range.collapsed) return deleteSelection(range);
    var inCode = codePlace(range.startContainer, range.startOffset);
    if (inCode) return editCode(inCode, '', backward, !backward);
    var at = place(range.startContainer, range.startOffset);
    if (!at) refuse(553);
    var from = step(at, !backward);
    if (!from) refuse(555);
    if (from.edge) return joinBlocks(at, backward);
    var text = runText(from.run);
    if (isAtom(from.run)) return removeShown(from.run, 0, text.length);
    var index = backward ? from.index - 1 : from.index;
    if (index < 0 || index >= text.length) refuse(560);
    var length = 1;
    var code = text.charCodeAt(index);
    if (backward && code >= 0xdc00 && code <= 0xdfff && index > 0) { index--; length = 2; }
    else if (!backward && code >= 0xd800 && code <= 0xdbff && index + 1 < text.length) length = 2;
    removeShown(from.run, index, length);
  }

  // Deletes the shown [index, index + length) of a run (an atom whole) and
  // exactly its source.
  function removeShown(run, index, length) {
    if (specialKind(run)) return editSpecial(run, index, length, '');
    var text = runText(run);
    var atom = isAtom(run);
    var start = runStart(run) + (atom ? 0 : index);
    var end = atom ? start + runLength(run) : start + length;
    // Emptying an inline element takes its markup's meaning away.
    var inline = inlineAncestors(run);
    for (var i = 0; i < inline.length; i++) if (inline[i].textContent.length <= length) refuse(577);
    var leaf = leafOf(run);
    if (leaf && leaf.nodeName !== 'TD' && leaf.nodeName !== 'TH' && leaf.textContent.replace(/\s/g, '').length <= length) refuse(579);
    var left = start > 0 ? source.charAt(start - 1) : '\n';
    var right = end < source.length ? source.charAt(end) : '\n';
    var cellEmptied = leaf && (leaf.nodeName === 'TD' || leaf.nodeName === 'TH')
      && leaf.textContent.replace(/\s/g, '').length <= length;
    var note = run.hasAttribute('data-kx-at');
    if (note && /\$/.test(leaf ? writtenAsShown(leaf) : text)) refuse(2002);
    if (!note && bracketed(run, atom ? 0 : index, atom ? text.length : index + length, start, end, '')) refuse(584);
    if (run.hasAttribute('data-kx-code')) {
      // Inside code only the blanks that the code's edges strip matter, and
      // backticks of its own text.
      if (/\s/.test(left) || /\s/.test(right)) refuse(588);
      if (left === '`' && right === '`') refuse(589);
    } else if (!cellEmptied && !note) {
      if (left === '_' || right === '_') refuse(591);
      // A delimiter's neighbour stays of the kind it was.
      var gone = text.slice(index, index + length);
      if (delimiters.indexOf(left) >= 0 && sort(right === '\n' ? '' : right) !== sort(atom ? source.charAt(start) : gone.charAt(0))) refuse(594);
      if (delimiters.indexOf(right) >= 0 && sort(left === '\n' ? '' : left) !== sort(atom ? source.charAt(end - 1) : gone.charAt(gone.length - 1))) refuse(595);
      if ('\\`<&[]!$'.indexOf(left) >= 0 || '`[]($'.indexOf(right) >= 0) refuse(596);
      // Two blanks made one, a blank at the end of a line, a blank starting one.
      if (/\s/.test(left) && /\s/.test(right)) refuse(598);
    }
    var after = source.slice(0, start) + source.slice(end);
    if (!sameLines(source, after, start)) refuse(601);
    if (!note && formsMarkup(blockFor(run), start, end, '')) refuse(4031);
    localEdit(blockFor(run), start, end - start, '', atom ? null : run, function () {
      if (atom) {
        run.parentNode.removeChild(run);
        return;
      }
      run.firstChild.nodeValue = text.slice(0, index) + text.slice(index + length);
    });
    placeCaret(start);
    post();
  }

  function deleteSelection(range) {
    var from = place(range.startContainer, range.startOffset);
    var to = place(range.endContainer, range.endOffset);
    if (!from || !to || from.run !== to.run || isAtom(from.run) || to.index <= from.index) refuse(616);
    removeShown(from.run, from.index, to.index - from.index);
  }

  // Bold or italic from the toolbar: the selected text of one run gets the
  // delimiters around it in the source.
  function emphasize(delimiter) {
    var selection = getSelection();
    if (!selection.rangeCount || selection.getRangeAt(0).collapsed) refuse(3001);
    var range = selection.getRangeAt(0);
    var from = place(range.startContainer, range.startOffset);
    var to = place(range.endContainer, range.endOffset);
    if (!from || !to || from.run !== to.run || isAtom(from.run) || to.index <= from.index) refuse(3002);
    var run = from.run;
    if (specialKind(run)) refuse(4022);
    if (run.hasAttribute('data-kx-code') || run.hasAttribute('data-kx-at') || inlineAncestors(run).length) refuse(3003);
    var selected = runText(run).slice(from.index, to.index);
    // Flanking: the text starts and ends with what is no blank, and the
    // delimiters meet no others.
    if (/^\s|\s$/.test(selected) || /[*_~`\\]/.test(selected)) refuse(3004);
    var start = offsetOf(from);
    var end = offsetOf(to);
    var before = start > 0 ? source.charAt(start - 1) : '\n';
    var after = end < source.length ? source.charAt(end) : '\n';
    if (isWord(before) || isWord(after) || delimiters.indexOf(before) >= 0 || delimiters.indexOf(after) >= 0) refuse(3005);
    var next = source.slice(0, start) + delimiter + selected + delimiter + source.slice(end);
    if (!sameLines(source, next, start)) refuse(3006);
    structural(next, end + 2 * delimiter.length);
  }

  // Backspace at the start of a block, or Delete at its end: the blocks join
  // where only blank lines, the list item's marker or the quote's markers
  // stand between their texts.
  function joinBlocks(at, backward) {
    var here = backward ? at : null;
    var runs = Array.prototype.slice.call(body.querySelectorAll(runSelector)).filter(isRun);
    var index = runs.indexOf(at.run);
    var other = runs[backward ? index - 1 : index + 1];
    if (!other) refuse(628);
    var first = backward ? other : at.run;
    var second = backward ? at.run : other;
    if (specialKind(first) || specialKind(second)) refuse(4020);
    var firstLeaf = leafOf(first);
    var secondLeaf = leafOf(second);
    if (firstLeaf.closest('section.footnotes') || secondLeaf.closest('section.footnotes')) refuse(633);
    if (firstLeaf === secondLeaf || /^(TD|TH|PRE)$/.test(firstLeaf.nodeName) || /^(TD|TH|PRE)$/.test(secondLeaf.nodeName)) refuse(634);
    // The second block's text starts with this run; the first block ends
    // where the line of its last run ends (closing markup stays).
    var firstTexts = textNodes(secondLeaf);
    if (!firstTexts.length || firstTexts[0].parentNode !== second) refuse(638);
    if (here === null && at.index !== runText(at.run).length) refuse(639);
    var lineEnd = source.indexOf('\n', runStart(first) + runLength(first));
    if (lineEnd < 0) refuse(641);
    var end = lineEnd;
    while (end > 0 && (source.charAt(end - 1) === ' ' || source.charAt(end - 1) === '\t')) end--;
    if (end < runStart(first) + runLength(first)) refuse(644);
    var start = runStart(second);
    if (start <= end) refuse(646);
    var between = source.slice(end, start);
    if (!/\n/.test(between)) refuse(648);
    var rest = between.replace(/\s+/g, '');
    var sameQuote = firstLeaf.closest('blockquote') === secondLeaf.closest('blockquote');
    if (sameQuote) rest = rest.replace(/>/g, '');
    var firstItem = firstLeaf.closest('li');
    var secondItem = secondLeaf.closest('li');
    if (secondItem && secondItem !== firstItem) {
      if (!firstItem || secondItem.parentNode !== firstItem.parentNode || secondItem.previousElementSibling !== firstItem) refuse(655);
      if (secondItem.querySelector('ul,ol,p,pre,blockquote,table') && secondItem.querySelectorAll('p').length > 1) refuse(656);
      rest = rest.replace(/^([-+*]|\d{1,9}[.)])/, '');
    } else if (firstItem !== secondItem) {
      refuse(659);
    }
    if (rest !== '' || !sameQuote) refuse(661);
    if (/^H[1-6]$/.test(secondLeaf.nodeName)) refuse(662);
    var next = source.slice(0, end) + source.slice(start);
    // The joined line starts what the first did, and the lines after it
    // stay where they were: an item joined only where nothing follows it.
    var firstKind = lineKind(lineAt(source, end));
    if (lineKind(lineAt(next, end)) !== firstKind || /:definition$/.test(firstKind)) refuse(667);
    // Characters shown as written that may pair with ones in the other block.
    if (/[*_~`\[\]<&|\\$]/.test(writtenAsShown(firstLeaf) + writtenAsShown(secondLeaf))) refuse(669);
    if (secondItem) {
      var after = source.indexOf('\n', start);
      var rest = after < 0 ? '' : source.slice(after + 1);
      // Only blank lines, then the end or a line at the left margin.
      if (rest !== '' && !/^(?:[ \t]*\n)+(?:$|[^\s>\-+*\d])/.test(rest)) refuse(674);
    }
    structural(next, end);
  }

  // Enter: a list item goes on with its own marker and indentation; a
  // paragraph or an ATX heading is split in two.
  function newBlock() {
    var selection = getSelection();
    if (!selection.rangeCount || !selection.getRangeAt(0).collapsed) refuse(683);
    var range = selection.getRangeAt(0);
    var at = place(range.startContainer, range.startOffset);
    if (!at || inlineAncestors(at.run).length) refuse(686);
    if (specialKind(at.run)) refuse(4021);
    var offset = offsetOf(at);
    var lineStart = lineStartOf(source, offset);
    var before = source.slice(lineStart, offset);
    var leaf = leafOf(at.run);
    var item = leaf.closest('li');
    // Characters shown as written that pair with others only within one block.
    if (/[*_~`\[\]<&|\\$]/.test(writtenAsShown(leaf))) refuse(693);
    var inserted;
    if (item) {
      var marker = /^((?:[ ]{0,3}>[ ]?)*)([ ]*)([-+*]|(\d{1,9})([.)]))([ ]+)(\[[ xX]\][ ]+)?/.exec(before);
      if (!marker || leaf.closest('li') !== item || (leaf !== item && leaf.nodeName !== 'P')) refuse(697);
      var bullet = marker[4] ? String(Number(marker[4]) + 1) + marker[5] : marker[3];
      inserted = '\n' + marker[1] + marker[2] + bullet + marker[6] + (marker[7] ? '[ ] ' : '');
    } else {
      if (/^(TD|TH|PRE|NAV|SUMMARY)$/.test(leaf.nodeName) || leaf.closest('table,nav,details,section')) refuse(701);
      if (/^H[1-6]$/.test(leaf.nodeName) && !/^(?:[ ]{0,3}>[ ]?)*[ ]{0,3}#{1,6}[ \t]/.test(before)) refuse(702);
      if (leaf.nodeName !== 'P' && !/^H[1-6]$/.test(leaf.nodeName)) refuse(703);
      var quote = /^(?:[ ]{0,3}>[ ]?)*/.exec(before)[0];
      inserted = '\n' + quote.replace(/[ ]+$/, '') + '\n' + quote;
      if (source.charAt(offset) === ' ') refuse(706);
    }
    var next = source.slice(0, offset) + inserted + source.slice(offset);
    // The line keeps what it starts; the new one starts nothing else than
    // the line it came from (an item its item, a paragraph a paragraph).
    var kindBefore = lineKind(lineAt(source, offset));
    if (lineKind(lineAt(next, offset)) !== kindBefore || /:definition$/.test(kindBefore)) refuse(712);
    var nextKind = lineKind(lineAt(next, offset + inserted.length));
    function items(kind) { return kind.replace(/1/g, 'o'); }
    var quotes = kindBefore.replace(/:.*$/, '').replace(/[^>]/g, '');
    if (item ? items(nextKind) !== items(kindBefore.replace(/:.*$/, ':text')) && items(nextKind) !== items(kindBefore.replace(/:.*$/, ':blank'))
        : nextKind !== quotes + ':text' && nextKind !== quotes + ':blank') refuse(717);
    // The paragraph's further lines keep what they start.
    var containers = kindBefore.replace(/:.*$/, '');
    for (var from = source.indexOf('\n', offset); from >= 0 && from + 1 < source.length; from = source.indexOf('\n', from + 1)) {
      var following = lineKind(lineAt(source, from + 1));
      if (/^>*:blank$/.test(following)) break;
      if (item) {
        // After an item's line only its own sibling items keep their place.
        if (items(following) !== items(containers) + ':text') refuse(725);
        var indentation = /^[ \t>]*/;
        if (indentation.exec(lineAt(source, from + 1))[0] !== indentation.exec(lineAt(source, offset))[0]) refuse(727);
        continue;
      }
      if (following !== containers.replace(/[bo1]$/, '') + ':text' && following !== containers + ':text') refuse(730);
    }
    // An item made empty before a blank line ends there: what followed it
    // in the item would leave it.
    if (item && !/\S/.test(lineAt(source, offset).slice(offset - lineStart))) {
      var rest = source.slice(source.indexOf('\n', offset) < 0 ? source.length : source.indexOf('\n', offset) + 1);
      var further = /^(?:[ \t>]*\n)+([ \t]*)\S/.exec(rest);
      if (further && further[1].length >= marker[2].length + marker[3].length + marker[6].length) refuse(737);
    }
    // A heading is cut only at its end.
    if (/^H[1-6]$/.test(leaf.nodeName) && /\S/.test(lineAt(source, offset).slice(offset - lineStart))) refuse(740);
    freePlace = offset + inserted.length;
    structural(next, offset + inserted.length);
  }

  function perform(inputType, data) {
    if (source === null) refuse(746);
    switch (inputType) {
      case 'insertText':
      case 'insertReplacementText':
      case 'insertFromPaste':
      case 'insertFromDrop':
        if (data === null || data === undefined || data === '') refuse(752);
        return insertText(data);
      case 'deleteContentBackward': return deleteCharacter(true);
      case 'deleteContentForward': return deleteCharacter(false);
      case 'deleteByCut': {
        var selection = getSelection();
        if (!selection.rangeCount || selection.getRangeAt(0).collapsed) refuse(758);
        return deleteSelection(selection.getRangeAt(0));
      }
      case 'insertParagraph': return newBlock();
      case 'formatBold': return emphasize('**');
      case 'formatItalic': return emphasize('*');
      default: refuse(762);
    }
  }

  // Says, beside the page and not in it, that the edit was not made.
  var notice = null;
  function showRefusal(refused) {
    if (!document.createElement || !document.documentElement) return;
    if (!refused) {
      if (notice) notice.style.display = 'none';
      return;
    }
    if (!notice) {
      notice = document.createElement('div');
      notice.className = 'korvex-edit-refused';
      notice.setAttribute('role', 'alert');
      notice.setAttribute('contenteditable', 'false');
      notice.style.cssText = 'position: fixed; left: 8px; right: 8px; bottom: 8px; padding: 6px 10px; z-index: 2147483647;'
        + ' border-radius: 4px; background: #b3261e; color: #fff; font: 13px system-ui, sans-serif;';
      notice.textContent = window.__korvexEditRefusedNote || 'This edit cannot be written back to the source.';
      document.documentElement.appendChild(notice);
    }
    notice.style.display = 'block';
  }

  // One key: true when the source took it.
  function key(inputType, data) {
    refusedAt = null;
    if (waiting) {
      pending.push({ inputType: inputType, data: data });
      return true;
    }
    try {
      perform(inputType, data);
      showRefusal(false);
      return true;
    } catch (error) {
      if (!(error instanceof Refusal)) throw error;
      showRefusal(true);
      return false;
    }
  }

  // Formulas and diagrams show what a library drew: no caret goes in.
  function lock() {
    var found = body.querySelectorAll('.math-inline,.math-display,.mermaid');
    for (var i = 0; i < found.length; i++) found[i].setAttribute('contenteditable', 'false');
  }

  // The page as the host now shows it: when it shows the source this page
  // last posted, the caret goes back to its offset and the keys kept
  // meanwhile are replayed. When the host changed the source itself (typing
  // in the text view) and nothing here waits, the page takes it as it is.
  function takeIn() {
    var shown = readMarkers();
    lock();
    if (shown === null) {
      if (!waiting) source = null;
      return;
    }
    if (shown !== source && (waiting || unconfirmed)) {
      // An update for a source this page has gone past: the one for its own
      // follows; until then keys wait.
      if (!waiting) wait();
      return;
    }
    unconfirmed = false;
    if (waitTimer !== null) clearTimeout(waitTimer);
    waitTimer = null;
    var adopted = shown !== source && source !== null;
    source = shown;
    waiting = false;
    if (adopted) { caret = null; freePlace = null; return; }
    if (caret !== null && document.activeElement === body) {
      var at = placeOf(caret);
      var inCode = at ? null : codePlaceOf(caret);
      if (at) setCaret(at.run, at.index);
      else if (inCode) setCodeCaret(inCode.code, inCode.index);
      else if (freePlace !== null) {
        // An empty new block: the caret goes into it.
        var empty = Array.prototype.slice.call(body.querySelectorAll('li,p')).filter(function (node) { return node.textContent === ''; });
        if (empty.length === 1) {
          var range = document.createRange();
          range.setStart(empty[0], 0);
          range.collapse(true);
          getSelection().removeAllRanges();
          getSelection().addRange(range);
        }
      }
    }
    var replay = pending;
    pending = [];
    for (var i = 0; i < replay.length && !waiting; i++) key(replay[i].inputType, replay[i].data);
    if (waiting) pending = replay.slice(i).concat(pending);
  }
  source = readMarkers();
  lock();
  if (window.MutationObserver) new MutationObserver(takeIn).observe(body, { childList: true });

  document.addEventListener('selectionchange', function () {
    var selection = getSelection();
    if (waiting || !selection.rangeCount) return;
    var range = selection.getRangeAt(0);
    var inCode = codePlace(range.startContainer, range.startOffset);
    var at = inCode ? null : place(range.startContainer, range.startOffset);
    if (inCode || at) {
      caret = inCode ? inCode.offset : offsetOf(at);
      freePlace = null;
    }
  });

  body.addEventListener('beforeinput', function (event) {
    // The web view never changes the page itself: the source does.
    if (event.cancelable) event.preventDefault();
    var data = event.data;
    if ((data === null || data === undefined) && event.dataTransfer) data = event.dataTransfer.getData('text/plain');
    key(event.inputType, data);
  });
  // Text composed with an input method cannot be held back: it is refused
  // once it is there, and the page shows the source again at the next update.
  body.addEventListener('compositionend', function () { showRefusal(true); });

  // For the host and the tests: the source as the page has it, and the keys
  // as the page takes them.
  window.__korvexEditablePage = {
    source: function () { return source; },
    waiting: function () { return waiting; },
    key: key,
    refusedAt: function () { return refusedAt; },
    // Posts the source again, after every post before it; a page waiting
    // for the host posts what it has.
    repost: function () {
      if (source === null) return null;
      var known = handlers();
      if (known && known.mdChanged) known.mdChanged.postMessage(source);
      return source;
    },
    takeIn: function () { if (waitTimer !== null) clearTimeout(waitTimer); waitTimer = null; waiting = false; unconfirmed = false; pending = []; caret = null; freePlace = null; source = readMarkers(); lock(); }
  };
})();
