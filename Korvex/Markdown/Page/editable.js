// The editable page: pastes arrive as plain text, and 250 ms after the last
// input the user's edits are written into the source and the result posted to
// "mdChanged".
// In front of each top-level block stands a "kx:" comment carrying the
// block's source (the pipeline's markers). A run of the page whose
// conversion is what it was when shown comes back as that source byte for
// byte. A changed run is converted as it was shown and as it is now: the
// difference is the user's edit, and it goes into the source where the shown
// conversion and the source agree around it, so the rest of the block stays
// as written (padding, markers, escapes, link forms). Footnote items are
// written into their definitions the same way. Formulas, diagrams, front
// matter, footnote references and embedded images convert to their source
// as written, links to the address written (not the page's safe display
// form). Where an edit cannot be placed (raw HTML, an edit across text the
// conversion writes differently, footnotes added or taken away), nothing is
// posted and the page says so: a lossy conversion would overwrite the source.
(function () {
  var body = document.body;
  if (!body) return;
  body.setAttribute('contenteditable', 'true');

  function Unconvertible() {}

  function name(node) { return node.nodeName.toLowerCase(); }
  function attr(node, key) {
    var value = node.getAttribute(key);
    return value === null || value === undefined ? '' : value;
  }
  function hasClass(node, cls) {
    return (' ' + attr(node, 'class') + ' ').indexOf(' ' + cls + ' ') >= 0;
  }
  function repeat(text, count) {
    var out = '';
    for (var i = 0; i < count; i++) out += text;
    return out;
  }
  function trim(text) { return text.replace(/^\s+|\s+$/g, ''); }
  function dropFinalNewline(text) { return text.charAt(text.length - 1) === '\n' ? text.slice(0, -1) : text; }
  function decodeBase64(base64) {
    var bytes = atob(base64);
    var array = new Uint8Array(bytes.length);
    for (var i = 0; i < bytes.length; i++) array[i] = bytes.charCodeAt(i);
    return new TextDecoder().decode(array);
  }
  // What the pipeline wrote as written: base64 in data-kx-source or data-kx-href.
  function written(node, key) {
    return node.nodeType === 1 && node.hasAttribute(key) ? decodeBase64(attr(node, key)) : null;
  }

  // Text that must not be touched by the blank-line reduction (code, front
  // matter) stands in the output as a marker until the end.
  var verbatim = [];
  function keep(text) {
    verbatim.push(text);
    return '\u0000' + (verbatim.length - 1) + '\u0000';
  }
  function expand(text) {
    return text.replace(/\u0000(\d+)\u0000/g, function (_, index) { return verbatim[Number(index)]; });
  }

  function checkConvertible(node) {
    if (node.nodeType === 1 && node.hasAttribute('data-raw')) throw new Unconvertible();
  }

  // The text of code as written: no backslash doubling, math by its source.
  function codeText(node) {
    var out = '';
    var children = node.childNodes;
    for (var i = 0; i < children.length; i++) {
      var child = children[i];
      if (child.nodeType === 3) out += child.nodeValue;
      else if (child.nodeType === 1) {
        checkConvertible(child);
        var known = special(child);
        out += known !== null ? known : codeText(child);
      }
    }
    return out;
  }

  function firstDescendant(node, tag) {
    var children = node.childNodes;
    for (var i = 0; i < children.length; i++) {
      var child = children[i];
      if (child.nodeType !== 1) continue;
      if (name(child) === tag) return child;
      var found = firstDescendant(child, tag);
      if (found) return found;
    }
    return null;
  }

  function descendants(node, tag, out) {
    var children = node.childNodes;
    for (var i = 0; i < children.length; i++) {
      var child = children[i];
      if (child.nodeType !== 1) continue;
      if (name(child) === tag) out.push(child);
      descendants(child, tag, out);
    }
    return out;
  }

  function inlineChildren(node) {
    var out = '';
    for (var i = 0; i < node.childNodes.length; i++) out += inline(node.childNodes[i]);
    return out;
  }

  function blockChildren(node) {
    var out = '';
    for (var i = 0; i < node.childNodes.length; i++) out += block(node.childNodes[i]);
    return out;
  }

  // Elements the pipeline made from special syntax, as written (their text
  // on the page is the typeset form); null for every other node.
  function special(node) {
    if (node.nodeType !== 1) return null;
    var tag = name(node);
    if ((tag === 'span' && hasClass(node, 'math-inline')) || (tag === 'div' && hasClass(node, 'math-display'))) {
      var source = written(node, 'data-kx-source');
      if (source !== null) return source;
      return tag === 'div' ? '$$' + attr(node, 'data-tex') + '$$' : '$' + attr(node, 'data-tex') + '$';
    }
    if (tag === 'sup' && hasClass(node, 'footnote-ref')) {
      if (!node.hasAttribute('data-footnote')) throw new Unconvertible();
      return '[^' + attr(node, 'data-footnote') + ']';
    }
    return null;
  }

  function inlineCode(node) {
    var text = codeText(node);
    var longest = 0;
    var runs = text.match(/`+/g) || [];
    for (var i = 0; i < runs.length; i++) longest = Math.max(longest, runs[i].length);
    var fence = repeat('`', longest + 1);
    var pad = longest > 0 ? ' ' : '';
    return fence + pad + text + pad + fence;
  }

  // A link whose text is its address was written in angle brackets.
  function link(node) {
    var text = inlineChildren(node);
    var address = written(node, 'data-kx-href');
    if (address === null) address = node.hasAttribute('data-source') ? attr(node, 'data-source') : attr(node, 'href');
    var title = attr(node, 'title');
    if (!title && text === address && /^[A-Za-z][A-Za-z0-9+.\-]{1,31}:[^\s<>]*$/.test(address)) return '<' + address + '>';
    if (!title && address === 'mailto:' + text && /^[^\s<>@\\]+@[^\s<>\\]+$/.test(text)) return '<' + text + '>';
    return '[' + text + '](' + address + (title ? ' "' + title.replace(/"/g, '\\"') + '"' : '') + ')';
  }

  // A blank typed where it would collapse is a no-break space on the page;
  // the user typed a blank.
  function typedText(node) { return node.nodeValue.replace(/\u00a0/g, ' '); }

  function inline(node) {
    if (node.nodeType === 3) return typedText(node).replace(/\\/g, '\\\\');
    if (node.nodeType !== 1 || notContent[name(node)]) return '';
    checkConvertible(node);
    var known = special(node);
    if (known !== null) return known;
    switch (name(node)) {
      case 'strong': case 'b': return '**' + inlineChildren(node) + '**';
      case 'em': case 'i': return '*' + inlineChildren(node) + '*';
      case 'del': case 's': return '~~' + inlineChildren(node) + '~~';
      case 'code': return inlineCode(node);
      case 'a': return link(node);
      case 'img':
        return '![' + attr(node, 'alt') + '](' + (node.hasAttribute('data-source') ? attr(node, 'data-source') : attr(node, 'src')) + ')';
      case 'br': return '  \n';
      default: return inlineChildren(node);
    }
  }

  var inlineTags = { strong: 1, b: 1, em: 1, i: 1, del: 1, s: 1, code: 1, a: 1, img: 1 };

  // Lines after an item's first are indented by the width of its marker, the
  // column its content starts at, so nested lists and code stay inside it.
  function listItem(item, marker) {
    var box = firstDescendant(item, 'input');
    var check = '';
    if (box && attr(box, 'type').toLowerCase() === 'checkbox') check = box.checked ? '[x] ' : '[ ] ';
    var lines = trim(expand(blockChildren(item).replace(/\n{3,}/g, '\n\n'))).split('\n');
    var pad = repeat(' ', marker.length);
    for (var i = 1; i < lines.length; i++) if (lines[i] !== '') lines[i] = pad + lines[i];
    return marker + check + lines.join('\n') + '\n';
  }

  function list(node) {
    var ordered = name(node) === 'ol';
    var number = ordered && node.hasAttribute('start') ? parseInt(attr(node, 'start'), 10) : 1;
    if (isNaN(number)) number = 1;
    var items = [];
    var loose = false; // items holding paragraphs are written apart, so the list stays loose
    for (var i = 0; i < node.childNodes.length; i++) {
      var child = node.childNodes[i];
      if (child.nodeType !== 1 || name(child) !== 'li') continue;
      checkConvertible(child);
      for (var c = 0; c < child.childNodes.length; c++) {
        if (child.childNodes[c].nodeType === 1 && name(child.childNodes[c]) === 'p') loose = true;
      }
      items.push(listItem(child, ordered ? (number++) + '. ' : '- '));
    }
    return items.join(loose ? '\n' : '') + '\n';
  }

  function table(node) {
    var rows = descendants(node, 'tr', []);
    if (rows.length === 0) return '';
    function cells(row) {
      var out = [];
      for (var i = 0; i < row.childNodes.length; i++) {
        var cell = row.childNodes[i];
        if (cell.nodeType !== 1) continue;
        checkConvertible(cell);
        out.push(cell);
      }
      return out;
    }
    function bar(row) {
      var texts = cells(row).map(function (cell) { return trim(inlineChildren(cell)).replace(/\|/g, '\\|'); });
      return '| ' + texts.join(' | ') + ' |';
    }
    var separator = cells(rows[0]).map(function (cell) {
      var align = attr(cell, 'align');
      return align === 'left' ? ':---' : align === 'right' ? '---:' : align === 'center' ? ':---:' : '---';
    });
    var out = bar(rows[0]) + '\n| ' + separator.join(' | ') + ' |\n';
    for (var r = 1; r < rows.length; r++) out += bar(rows[r]) + '\n';
    return out + '\n';
  }

  // The page's own scripts and styles are no part of the document. The parser
  // moves the scripts that follow the body into it, so the body holds them.
  var notContent = { script: 1, style: 1, template: 1, noscript: 1 };

  function block(node) {
    if (node.nodeType === 3) return node.nodeValue;
    if (node.nodeType !== 1 || notContent[name(node)]) return '';
    checkConvertible(node);
    var tag = name(node);
    var known = special(node);
    if (known !== null) return tag === 'div' ? keep(known) + '\n\n' : known;
    if (tag === 'div' && hasClass(node, 'mermaid') && node.hasAttribute('data-source'))
      return keep('```mermaid\n' + dropFinalNewline(attr(node, 'data-source')) + '\n```') + '\n\n';
    if (tag === 'details' && hasClass(node, 'frontmatter') && node.hasAttribute('data-source'))
      return keep(attr(node, 'data-source')) + '\n\n';
    // Its items are written into their definitions (notesEdited).
    if (tag === 'section' && hasClass(node, 'footnotes')) return '';
    if (inlineTags[tag]) return inline(node);
    var level = /^h([1-6])$/.exec(tag);
    if (level) return repeat('#', Number(level[1])) + ' ' + inlineChildren(node) + '\n\n';
    switch (tag) {
      case 'p': return inlineChildren(node) + '\n\n';
      // The web view wraps a line typed outside any paragraph in a div: it is
      // a block of its own, not the start of the next one.
      case 'div': return blockChildren(node) + '\n\n';
      case 'blockquote': {
        var lines = trim(expand(blockChildren(node))).split('\n');
        return lines.map(function (line) { return '> ' + line; }).join('\n') + '\n\n';
      }
      case 'pre': {
        var code = firstDescendant(node, 'code') || node;
        var match = /(?:^|\s)language-([A-Za-z0-9_+#-]+)/.exec(attr(code, 'class'));
        return keep('```' + (match ? match[1] : '') + '\n' + dropFinalNewline(codeText(code)) + '\n```') + '\n\n';
      }
      case 'ul': case 'ol': return list(node);
      case 'table': return table(node);
      case 'nav': return '';
      case 'hr': return '---\n\n';
      case 'br': return '  \n';
      default: return blockChildren(node);
    }
  }

  function converted(nodes) {
    verbatim = [];
    var text = '';
    for (var i = 0; i < nodes.length; i++) text += block(nodes[i]);
    return expand(trim(text.replace(/\n{3,}/g, '\n\n')));
  }

  // What a run converts to; for a run the conversion cannot write back, its
  // text behind a mark no conversion starts with.
  function signature(nodes) {
    try {
      return converted(nodes);
    } catch (error) {
      if (!(error instanceof Unconvertible)) throw error;
      var text = '';
      for (var i = 0; i < nodes.length; i++) text += nodes[i].textContent;
      return '\u0001' + text;
    }
  }

  // ---- Placing an edit in the source

  // For each position of `a`, the position of `b` it is matched with by a
  // shortest edit script (Myers), or -1; null when the two differ in more
  // than `limit` places.
  function alignment(a, b, limit) {
    var n = a.length, m = b.length, max = Math.min(n + m, limit);
    var offset = max + 1;
    var v = new Int32Array(2 * max + 3);
    var trace = []; // v before each step d, for k from -d - 1 to d + 1
    var steps = -1;
    for (var d = 0; d <= max && steps < 0; d++) {
      trace.push(v.slice(offset - d - 1, offset + d + 2));
      for (var k = -d; k <= d; k += 2) {
        var x = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]) ? v[offset + k + 1] : v[offset + k - 1] + 1;
        var y = x - k;
        while (x < n && y < m && a.charCodeAt(x) === b.charCodeAt(y)) { x++; y++; }
        v[offset + k] = x;
        if (x >= n && y >= m) { steps = d; break; }
      }
    }
    if (steps < 0) return null;
    var map = new Int32Array(n).fill(-1);
    var cx = n, cy = m;
    for (var step = steps; step >= 0; step--) {
      var saved = trace[step];
      var kk = cx - cy;
      var before = function (index) { return saved[index + step + 1]; };
      var previousK = kk === -step || (kk !== step && before(kk - 1) < before(kk + 1)) ? kk + 1 : kk - 1;
      var previousX = before(previousK);
      var previousY = previousX - previousK;
      while (cx > previousX && cy > previousY) { cx--; cy--; map[cx] = cy; }
      cx = previousX;
      cy = previousY;
    }
    return map;
  }

  // `source` with the edit that turned `before` into `after`, where `before`
  // is what the conversion made of `source`: placed where the two agree
  // around it. Null when the edit touches text they write differently.
  function placeEdit(source, before, after) {
    if (before === after) return source;
    var start = 0;
    var limit = Math.min(before.length, after.length);
    while (start < limit && before.charCodeAt(start) === after.charCodeAt(start)) start++;
    var tail = 0;
    while (tail < limit - start && before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) tail++;
    var end = before.length - tail;
    var inserted = after.slice(start, after.length - tail);
    // An insertion goes as far left as it can: text typed after a word stays
    // with the word, not with the padding after it.
    while (start === end && start > 0 && inserted.length > 0
           && before.charCodeAt(start - 1) === inserted.charCodeAt(inserted.length - 1)) {
      inserted = before.charAt(start - 1) + inserted.slice(0, -1);
      start--;
      end--;
    }
    var map;
    if (before === source) {
      map = null;
    } else {
      // Only the middle where they differ needs aligning.
      var head = 0;
      var headLimit = Math.min(before.length, source.length);
      while (head < headLimit && before.charCodeAt(head) === source.charCodeAt(head)) head++;
      var back = 0;
      while (back < headLimit - head
             && before.charCodeAt(before.length - 1 - back) === source.charCodeAt(source.length - 1 - back)) back++;
      var middle = alignment(before.slice(head, before.length - back), source.slice(head, source.length - back), 4000);
      if (middle === null) return null;
      map = function (position) {
        if (position < head) return position;
        if (position >= before.length - back) return source.length - (before.length - position);
        var matched = middle[position - head];
        return matched < 0 ? -1 : matched + head;
      };
    }
    var sourceStart, sourceEnd;
    if (!map) {
      sourceStart = start;
      sourceEnd = end;
    } else {
      // Both edges must sit next to text the two write alike.
      if (start === 0) sourceStart = 0;
      else {
        var left = map(start - 1);
        if (left < 0) return null;
        sourceStart = left + 1;
      }
      if (end === before.length) sourceEnd = source.length;
      else {
        var right = map(end);
        if (right < 0) return null;
        sourceEnd = right;
      }
      // An insertion between two matched characters goes right after the first.
      if (start === end) sourceEnd = sourceStart;
      if (sourceEnd < sourceStart) return null;
    }
    return source.slice(0, sourceStart) + inserted + source.slice(sourceEnd);
  }

  // ---- Runs and what the page showed

  // A marker's comment text: "kx:" + block length + ":" + base64 of the
  // source, or "kx-notes".
  var markerPattern = /^kx:(\d+):([A-Za-z0-9+\/=]*)$/;
  function isMarker(node) {
    return node.nodeType === 8 && (markerPattern.test(node.nodeValue) || node.nodeValue === 'kx-notes');
  }

  // The body's top-level nodes in runs, each opened by a marker (none for
  // what comes before the first).
  function groups() {
    var out = [{ marker: null, nodes: [] }];
    for (var node = body.firstChild; node; node = node.nextSibling) {
      if (isMarker(node)) out.push({ marker: node, nodes: [] });
      else out[out.length - 1].nodes.push(node);
    }
    if (out[0].nodes.length === 0) out.shift();
    return out;
  }

  // A footnote item's text as written in its definition: formulas by their
  // source, without the link back.
  function noteText(node) {
    var out = '';
    for (var i = 0; i < node.childNodes.length; i++) {
      var child = node.childNodes[i];
      if (child.nodeType === 3) out += typedText(child);
      else if (child.nodeType === 1) {
        if (name(child) === 'a' && attr(child, 'href').indexOf('#fnref-') === 0) continue;
        // A definition is one line: a break typed into it cannot be written.
        if (name(child) === 'br' || name(child) === 'div' || name(child) === 'p') out += '\n';
        checkConvertible(child);
        var known = special(child);
        out += known !== null ? known : noteText(child);
      }
    }
    return out;
  }
  function noteItems(nodes) {
    var items = [];
    nodes.forEach(function (node) {
      if (node.nodeType === 1) descendants(node, 'li', []).forEach(function (li) { if (li.hasAttribute('data-footnote')) items.push(li); });
    });
    return items;
  }
  function notesSignature(nodes) {
    try {
      return noteItems(nodes).map(function (item) {
        return { text: trim(noteText(item)), definition: written(item, 'data-kx-source') };
      });
    } catch (error) {
      if (error instanceof Unconvertible) return null;
      throw error;
    }
  }

  // What each run showed, by marker node; the preview replaces blocks in
  // place after an edit of the source, and their markers are taken in as
  // they come. By text as well, for a page whose nodes were made anew.
  var shownByNode = typeof WeakMap === 'function' ? new WeakMap() : null;
  var shownByText = {};
  var taken = []; // marker texts in page order, as last taken in
  var shownNotes = []; // the footnote items as shown, wherever they stand
  function shownFor(marker) {
    if (shownByNode && shownByNode.has(marker)) return shownByNode.get(marker);
    return Object.prototype.hasOwnProperty.call(shownByText, marker.nodeValue) ? shownByText[marker.nodeValue] : undefined;
  }
  // Formulas, diagrams, references and the front matter are written back as
  // written whatever is typed into them: they take no typing.
  function lock(nodes) {
    nodes.forEach(function (node) {
      if (node.nodeType !== 1 || !node.querySelectorAll) return;
      var found = node.querySelectorAll('.math-inline,.math-display,.mermaid,sup.footnote-ref,details.frontmatter');
      for (var i = 0; i < found.length; i++) found[i].setAttribute('contenteditable', 'false');
      if (node.matches && node.matches('.math-display,.mermaid,details.frontmatter')) node.setAttribute('contenteditable', 'false');
    });
  }
  function takeIn() {
    var order = [];
    groups().forEach(function (group) {
      if (group.marker === null) return;
      var marker = group.marker;
      order.push(marker.nodeValue);
      if (shownByNode && shownByNode.has(marker)) return;
      var shown = signature(group.nodes);
      if (shownByNode) shownByNode.set(marker, shown);
      shownByText[marker.nodeValue] = shown;
      lock(group.nodes);
    });
    taken = order;
    shownNotes = notesSignature(Array.prototype.slice.call(body.childNodes));
  }
  takeIn();
  // The user's typing may take markers away with their blocks: those runs
  // are gone, not replaced, and what followed them stays in the source. The
  // observer hears of the typing's changes right after its input event.
  var typing = false;
  if (window.MutationObserver) {
    new MutationObserver(function () {
      if (!typing) takeIn();
    }).observe(body, { childList: true });
  }

  // What followed a block taken away, less the blank lines: link and
  // footnote definitions stay in the source.
  function leftBehind(source, blockLength) {
    var rest = source.slice(blockLength);
    return /\S/.test(rest) ? rest.replace(/^\s*\n/, '') : '';
  }

  function Refused() {}

  // The footnote items' edits written into their definitions in `text`.
  function notesEdited(text) {
    var now = notesSignature(Array.prototype.slice.call(body.childNodes));
    if (!now || !shownNotes || now.length !== shownNotes.length) throw new Refused();
    for (var i = 0; i < now.length; i++) {
      if (now[i].text === shownNotes[i].text) continue;
      var definition = shownNotes[i].definition;
      if (!definition) throw new Refused();
      var opening = /^\[\^[^\]]+\]:[ \t]*/.exec(definition);
      if (!opening) throw new Refused();
      var edited = placeEdit(definition.slice(opening[0].length), shownNotes[i].text, now[i].text);
      if (edited === null || edited.indexOf('\n') >= 0) throw new Refused();
      // The definition stands on lines of its own, once.
      var at = -1;
      for (var from = text.indexOf(definition); from >= 0; from = text.indexOf(definition, from + 1)) {
        var end = from + definition.length;
        if ((from === 0 || text.charAt(from - 1) === '\n') && (end === text.length || text.charAt(end) === '\n')) {
          if (at >= 0) throw new Refused();
          at = from;
        }
      }
      if (at < 0) throw new Refused();
      text = text.slice(0, at) + opening[0] + edited + text.slice(at + definition.length);
    }
    return text;
  }

  // The source with the user's edits; null when an edit cannot be placed.
  function editedMarkdown() {
    try {
      var runs = groups();
      var present = {};
      runs.forEach(function (group) { if (group.marker) present[group.marker.nodeValue] = true; });
      var out = '';
      var next = 0; // in `taken`: runs before it are written or gone
      // A run taken away with its marker leaves what followed its block.
      function goneUpTo(limit) {
        for (; next < limit; next++) {
          var text = taken[next];
          if (present[text]) continue;
          var parts = markerPattern.exec(text);
          if (parts) out += leftBehind(decodeBase64(parts[2]), Number(parts[1]));
        }
      }
      for (var i = 0; i < runs.length; i++) {
        var group = runs[i];
        if (group.marker === null) {
          var typed = signature(group.nodes);
          if (typed.charAt(0) === '\u0001') throw new Refused();
          if (typed !== '') out += typed + '\n\n';
          continue;
        }
        var index = taken.indexOf(group.marker.nodeValue, next);
        if (index >= 0) goneUpTo(index);
        if (index >= next) next = index + 1;
        if (group.marker.nodeValue === 'kx-notes') continue;
        var parts = markerPattern.exec(group.marker.nodeValue);
        var source = decodeBase64(parts[2]);
        var length = Number(parts[1]);
        var shown = shownFor(group.marker);
        var now = signature(group.nodes);
        if (now === shown) {
          out += source;
          continue;
        }
        if (shown === undefined || shown.charAt(0) === '\u0001' || now.charAt(0) === '\u0001') throw new Refused();
        if (now === '') {
          out += leftBehind(source, length);
          continue;
        }
        var edited = placeEdit(source.slice(0, length), shown, now);
        if (edited === null) throw new Refused();
        // Typed in front of the first block: a block of its own.
        if (length === 0 && edited !== '') edited += '\n\n';
        out += edited + source.slice(length);
      }
      goneUpTo(taken.length);
      return notesEdited(out);
    } catch (error) {
      if (error instanceof Refused || error instanceof Unconvertible) return null;
      throw error;
    }
  }

  // Says, beside the page and not in it, that the edit stays on the page only.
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

  body.addEventListener('paste', function (event) {
    event.preventDefault();
    var text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    document.execCommand('insertText', false, text);
  });

  var timer = null;
  body.addEventListener('input', function () {
    typing = true;
    Promise.resolve().then(function () { typing = false; });
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(function () {
      timer = null;
      var markdown = editedMarkdown();
      showRefusal(markdown === null);
      var handlers = window.webkit && window.webkit.messageHandlers;
      if (markdown !== null && handlers && handlers.mdChanged) handlers.mdChanged.postMessage(markdown);
    }, 250);
  });
})();
