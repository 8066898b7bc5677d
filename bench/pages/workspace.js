// A workspace-like page: a channel list and a few hundred rendered messages.
(function () {
  const channels = document.getElementById('channels');
  const messages = document.getElementById('messages');
  const names = ['general', 'random', 'design', 'release', 'support', 'desktop', 'infra', 'sales'];
  const words = 'the build is green again after the fix landed please review the notes before the '
    .concat('meeting we ship on thursday unless the numbers say otherwise').split(' ');
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff);
  const fragment = document.createDocumentFragment();
  for (let i = 0; i < 40; i++) {
    const link = document.createElement('a');
    link.href = '#c' + i;
    link.textContent = '# ' + names[i % names.length] + (i >= names.length ? '-' + i : '');
    if (next() % 4 === 0) link.className = 'unread';
    fragment.appendChild(link);
  }
  channels.appendChild(fragment);
  const list = document.createDocumentFragment();
  for (let i = 0; i < 300; i++) {
    const item = document.createElement('div');
    item.className = 'message';
    const avatar = document.createElement('div');
    avatar.className = 'avatar';
    avatar.style.background = 'hsl(' + (next() % 360) + ', 50%, 60%)';
    const author = document.createElement('div');
    author.className = 'author';
    author.textContent = 'user' + (next() % 50);
    const time = document.createElement('time');
    time.textContent = (9 + (i >> 5)) + ':' + String(i % 60).padStart(2, '0');
    author.appendChild(time);
    const text = document.createElement('div');
    const length = 6 + (next() % 24);
    const body = [];
    for (let w = 0; w < length; w++) body.push(words[next() % words.length]);
    text.textContent = body.join(' ');
    item.append(avatar, author, text);
    list.appendChild(item);
  }
  messages.appendChild(list);
})();
