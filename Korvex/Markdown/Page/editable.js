// The editable page: pastes arrive as plain text, and 250 ms after the last
// input the page is written back as Markdown and posted to "mdChanged": the
// blocks the user changed in their converted form, every other block as its
// source was written (the pipeline's "kx:" markers carry it).
// Blocks the pipeline made from special syntax carry their source (front
// matter, math, diagrams, footnotes, embedded images) and come back as
// written. When the page holds something the conversion cannot write back
// (raw HTML), nothing is posted: a lossy conversion would overwrite the source.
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

  // The text of code as written: no backslash doubling, math by its TeX.
  function codeText(node) {
    var out = '';
    var children = node.childNodes;
    for (var i = 0; i < children.length; i++) {
      var child = children[i];
      if (child.nodeType === 3) out += child.nodeValue;
      else if (child.nodeType === 1) {
        checkConvertible(child);
        if (hasClass(child, 'math-inline')) out += '$' + attr(child, 'data-tex') + '$';
        else if (hasClass(child, 'math-display')) out += '$$' + attr(child, 'data-tex') + '$$';
        else out += codeText(child);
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

  // Elements the pipeline made from special syntax, the same in either form;
  // null for every other node.
  function special(node) {
    var tag = name(node);
    if (tag === 'span' && hasClass(node, 'math-inline')) return '$' + attr(node, 'data-tex') + '$';
    if (tag === 'div' && hasClass(node, 'math-display')) return '$$' + attr(node, 'data-tex') + '$$';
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

  function inline(node) {
    if (node.nodeType === 3) return node.nodeValue.replace(/\\/g, '\\\\');
    if (node.nodeType !== 1 || notContent[name(node)]) return '';
    checkConvertible(node);
    var known = special(node);
    if (known !== null) return known;
    switch (name(node)) {
      case 'strong': case 'b': return '**' + inlineChildren(node) + '**';
      case 'em': case 'i': return '*' + inlineChildren(node) + '*';
      case 'del': case 's': return '~~' + inlineChildren(node) + '~~';
      case 'code': return inlineCode(node);
      case 'a': {
        var title = attr(node, 'title');
        var address = node.hasAttribute('data-source') ? attr(node, 'data-source') : attr(node, 'href');
        return '[' + inlineChildren(node) + '](' + address
          + (title ? ' "' + title.replace(/"/g, '\\"') + '"' : '') + ')';
      }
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

  function footnotes(node) {
    var out = '';
    var items = descendants(node, 'li', []);
    for (var i = 0; i < items.length; i++) {
      var item = items[i];
      if (!item.hasAttribute('data-footnote')) throw new Unconvertible();
      var text = '';
      for (var c = 0; c < item.childNodes.length; c++) {
        var child = item.childNodes[c];
        if (child.nodeType === 1 && name(child) === 'a' && attr(child, 'href').indexOf('#fnref-') === 0) continue;
        text += child.textContent;
      }
      out += '[^' + attr(item, 'data-footnote') + ']: ' + trim(text) + '\n';
    }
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
    if (known !== null) return tag === 'div' ? known + '\n\n' : known;
    if (tag === 'div' && hasClass(node, 'mermaid') && node.hasAttribute('data-source'))
      return keep('```mermaid\n' + dropFinalNewline(attr(node, 'data-source')) + '\n```') + '\n\n';
    if (tag === 'details' && hasClass(node, 'frontmatter') && node.hasAttribute('data-source'))
      return keep(attr(node, 'data-source')) + '\n\n';
    if (tag === 'section' && hasClass(node, 'footnotes')) return footnotes(node);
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

  // The whole page converted; null when it holds what cannot be written back.
  function wholePage() {
    try {
      return converted(body.childNodes) + '\n';
    } catch (error) {
      if (error instanceof Unconvertible) return null;
      throw error;
    }
  }

  // A marker's comment text: "kx:" + block length + ":" + base64 of the
  // source, or "kx-notes".
  var markerPattern = /^kx:(\d+):([A-Za-z0-9+\/=]*)$/;
  function isMarker(node) {
    return node.nodeType === 8 && (markerPattern.test(node.nodeValue) || node.nodeValue === 'kx-notes');
  }
  function decodeSource(base64) {
    var bytes = atob(base64);
    var array = new Uint8Array(bytes.length);
    for (var i = 0; i < bytes.length; i++) array[i] = bytes.charCodeAt(i);
    return new TextDecoder().decode(array);
  }

  // The body's top-level nodes in runs, each opened by a marker (none for
  // what comes before the first).
  function groups() {
    var out = [{ marker: null, nodes: [] }];
    for (var node = body.firstChild; node; node = node.nextSibling) {
      if (isMarker(node)) out.push({ marker: node.nodeValue, nodes: [] });
      else out[out.length - 1].nodes.push(node);
    }
    if (out[0].nodes.length === 0) out.shift();
    return out;
  }

  // What a run converts to, to tell whether it changed; for a run the
  // conversion cannot write back, its text.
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

  // Each marker's run as the page first showed it. The preview replaces
  // blocks in place after an edit of the source; their markers are new and
  // are taken in as they come.
  var shown = {};
  var hadNotes = false;
  function takeIn() {
    groups().forEach(function (group) {
      if (group.marker === null) return;
      if (group.marker === 'kx-notes') hadNotes = true;
      if (!Object.prototype.hasOwnProperty.call(shown, group.marker)) shown[group.marker] = signature(group.nodes);
    });
  }
  takeIn();
  if (window.MutationObserver) new MutationObserver(takeIn).observe(body, { childList: true });

  // The source with the changed runs written anew; undefined when the page
  // has no markers or its footnotes changed (the whole page is written then),
  // null when a changed run cannot be written back.
  function editedMarkdown() {
    var runs = groups();
    var marked = runs.some(function (group) { return group.marker !== null; });
    if (!marked) return undefined;
    var notes = runs.filter(function (group) { return group.marker === 'kx-notes'; });
    if (hadNotes && (notes.length !== 1 || signature(notes[0].nodes) !== shown['kx-notes'])) return undefined;
    var out = '';
    for (var i = 0; i < runs.length; i++) {
      var group = runs[i];
      if (group.marker === 'kx-notes') continue;
      var parts = group.marker === null ? null : markerPattern.exec(group.marker);
      var source = parts ? decodeSource(parts[2]) : '';
      if (parts && signature(group.nodes) === shown[group.marker]) {
        out += source;
        continue;
      }
      var text;
      try {
        text = converted(group.nodes);
      } catch (error) {
        if (error instanceof Unconvertible) return null;
        throw error;
      }
      if (text === '') continue;
      // What followed the block in the source follows it still.
      out += text + (parts ? source.slice(Number(parts[1])) : '\n\n');
    }
    return out;
  }

  function pageMarkdown() {
    var edited = editedMarkdown();
    return edited === undefined ? wholePage() : edited;
  }

  body.addEventListener('paste', function (event) {
    event.preventDefault();
    var text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    document.execCommand('insertText', false, text);
  });

  var timer = null;
  body.addEventListener('input', function () {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(function () {
      timer = null;
      var markdown = pageMarkdown();
      var handlers = window.webkit && window.webkit.messageHandlers;
      if (markdown !== null && handlers && handlers.mdChanged) handlers.mdChanged.postMessage(markdown);
    }, 250);
  });
})();
