// Reports the text of the block the user clicked, so the editor can find it in
// the source.
document.addEventListener('click', function (event) {
  var blocks = { H1: 1, H2: 1, H3: 1, H4: 1, H5: 1, H6: 1, P: 1, LI: 1, PRE: 1, BLOCKQUOTE: 1, TD: 1, TH: 1 };
  var node = event.target;
  while (node && !(node.nodeType === 1 && blocks[node.nodeName.toUpperCase()])) {
    node = node.parentNode;
  }
  if (!node) return;
  var text = (node.innerText || '').trim();
  if (text.length === 0) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers && handlers.mdClick) handlers.mdClick.postMessage(text.substring(0, 240));
});
