// Runs a page's scripts without a browser: parses the page body into a small
// DOM (the subset of the parser rules our pages need) and prints as JSON what
// the page posts.
//   page-harness.js PAGE              fires two input events, lets the debounce
//                                     timer run, prints the "mdChanged" post
//   page-harness.js PAGE edit EDITED  as the first, the user having turned the
//                                     body into EDITED's after the page loaded
//   page-harness.js PAGE click TAG N  clicks inside the Nth element named TAG
//                                     ("body" for the body), prints the
//                                     "mdClick" posts
'use strict';
const fs = require('fs');
const vm = require('vm');

class FakeNode {
  constructor(nodeType, nodeName) {
    this.nodeType = nodeType;
    this.nodeName = nodeName;
    this.childNodes = [];
    this.attributes = new Map();
    this.listeners = {};
    this.nodeValue = null;
    this.parentNode = null;
  }
  append(child) { child.parentNode = this; this.childNodes.push(child); }
  getAttribute(name) { return this.attributes.has(name) ? this.attributes.get(name) : null; }
  hasAttribute(name) { return this.attributes.has(name); }
  setAttribute(name, value) { this.attributes.set(name, String(value)); }
  get checked() { return this.attributes.has('checked'); }
  get innerText() { return this.textContent; }
  get textContent() {
    if (this.nodeType === 3 || this.nodeType === 8) return this.nodeValue;
    return this.childNodes.filter((c) => c.nodeType !== 8).map((c) => c.textContent).join('');
  }
  get firstChild() { return this.childNodes.length ? this.childNodes[0] : null; }
  get nextSibling() {
    if (!this.parentNode) return null;
    const siblings = this.parentNode.childNodes;
    const at = siblings.indexOf(this);
    return at >= 0 && at + 1 < siblings.length ? siblings[at + 1] : null;
  }
  addEventListener(type, fn) { (this.listeners[type] = this.listeners[type] || []).push(fn); }
}

const named = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };
function decode(text) {
  return text.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (all, ref) => {
    if (ref[0] === '#') return String.fromCodePoint(ref[1] === 'x' || ref[1] === 'X' ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10));
    return named[ref] !== undefined ? named[ref] : all;
  });
}

const voidTags = new Set(['br', 'hr', 'img', 'input', 'meta', 'col', 'wbr', 'link']);
const closesParagraph = new Set(['address', 'article', 'aside', 'blockquote', 'details', 'div', 'dl', 'fieldset', 'figure',
  'footer', 'form', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'header', 'hr', 'main', 'menu', 'nav', 'ol', 'p', 'pre',
  'section', 'table', 'ul']);
const scopeBoundary = new Set(['table', 'td', 'th', 'caption', 'html', 'button']);

function parseBody(html) {
  const body = new FakeNode(1, 'BODY');
  const stack = [body];
  const top = () => stack[stack.length - 1];
  function paragraphInScope() {
    for (let i = stack.length - 1; i > 0; i--) {
      const name = stack[i].nodeName.toLowerCase();
      if (name === 'p') return i;
      if (scopeBoundary.has(name)) return -1;
    }
    return -1;
  }
  const tagPattern = /<!--[\s\S]*?-->|<\/([a-zA-Z][^\s/>]*)\s*>|<([a-zA-Z][^\s/>]*)((?:\s+[^\s/>=]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]+))?)*)\s*(\/?)>/g;
  let last = 0;
  let match;
  function text(upTo) {
    if (upTo > last) {
      const node = new FakeNode(3, '#text');
      node.nodeValue = decode(html.slice(last, upTo));
      top().append(node);
    }
  }
  while ((match = tagPattern.exec(html)) !== null) {
    text(match.index);
    last = tagPattern.lastIndex;
    if (match[0].startsWith('<!--')) {
      const comment = new FakeNode(8, '#comment');
      comment.nodeValue = match[0].slice(4, -3);
      top().append(comment);
      continue;
    }
    if (match[1]) {
      const name = match[1].toLowerCase();
      if (name === 'p' && paragraphInScope() < 0) {
        top().append(new FakeNode(1, 'P'));
        continue;
      }
      for (let i = stack.length - 1; i > 0; i--) {
        if (stack[i].nodeName.toLowerCase() === name) { stack.length = i; break; }
      }
      continue;
    }
    const name = match[2].toLowerCase();
    if (closesParagraph.has(name)) {
      const at = paragraphInScope();
      if (at > 0) stack.length = at;
    }
    const element = new FakeNode(1, name.toUpperCase());
    const attributePattern = /([^\s/>=]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?/g;
    let a;
    while ((a = attributePattern.exec(match[3])) !== null) {
      const value = a[2] !== undefined ? a[2] : a[3] !== undefined ? a[3] : a[4] !== undefined ? a[4] : '';
      if (!element.attributes.has(a[1].toLowerCase())) element.attributes.set(a[1].toLowerCase(), decode(value));
    }
    top().append(element);
    if (!voidTags.has(name) && !match[4]) stack.push(element);
  }
  text(html.length);
  return body;
}

function bodyOf(page) {
  const bodyStart = page.indexOf('>', page.indexOf('<body')) + 1;
  const bodyEnd = page.lastIndexOf('</body>');
  return parseBody(page.slice(bodyStart, bodyEnd));
}
const page = fs.readFileSync(process.argv[2], 'utf8');
const scripts = [...page.matchAll(/<script nonce="[^"]*">([\s\S]*?)<\/script>/g)].map((m) => m[1]);
const body = bodyOf(page);

function elementsNamed(node, name, out) {
  for (const child of node.childNodes) {
    if (child.nodeType !== 1) continue;
    if (child.nodeName.toLowerCase() === name) out.push(child);
    elementsNamed(child, name, out);
  }
  return out;
}

const posted = { mdChanged: [], mdClick: [] };
const timers = [];
const documentListeners = {};
const context = {
  document: {
    body,
    addEventListener: (type, fn) => { (documentListeners[type] = documentListeners[type] || []).push(fn); },
    execCommand() {},
  },
  setTimeout: (fn) => { timers.push(fn); return timers.length; },
  clearTimeout: (id) => { timers[id - 1] = null; },
  atob,
  TextDecoder,
  Uint8Array,
  webkit: { messageHandlers: {
    mdChanged: { postMessage: (text) => posted.mdChanged.push(text) },
    mdClick: { postMessage: (text) => posted.mdClick.push(text) },
  } },
};
context.window = context;
vm.createContext(context);
for (const script of scripts) vm.runInContext(script, context);

if (process.argv[3] === 'click') {
  const name = process.argv[4];
  const target = name === 'body' ? body : elementsNamed(body, name, [])[Number(process.argv[5] || 0)];
  for (const listener of documentListeners.click || []) listener({ target });
  process.stdout.write(JSON.stringify({ posted: posted.mdClick }));
} else {
  if (process.argv[3] === 'edit') {
    const edited = bodyOf(fs.readFileSync(process.argv[4], 'utf8'));
    body.childNodes = [];
    for (const node of edited.childNodes) body.append(node);
  }
  for (const listener of body.listeners.input || []) listener({});
  for (const listener of body.listeners.input || []) listener({});
  for (const fn of timers) if (fn) fn();
  process.stdout.write(JSON.stringify({ posted: posted.mdChanged.length ? posted.mdChanged[0] : null,
    count: posted.mdChanged.length, editable: body.getAttribute('contenteditable') }));
}
